#pragma once

#include "Band.h"

#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

namespace report {

class Report;

// Font and metrics of one element, resolved once per layout.
struct ElementStyle {
    QFont font;
    qreal ascent = 0;
    qreal lineSpacing = 0;
};

// What one element shows in one printed instance of its band, fixed at layout time.
struct ElementContent {
    bool visible = true;
    QString text;                  // single-line text elements
    qreal textWidth = 0;           // its advance, in report pixels
    QStringList lines;             // a text block, already wrapped
    std::vector<qreal> lineWidths;
    QImage image;
};

// One printed instance of a band (a detail band prints one per row).
struct BandInstance {
    std::vector<ElementContent> elements; // in the order of the band's elements
    qreal height = 0;                     // grown to fit its text blocks
};

// The part [from, to) of a band instance printed on a page, its top at `top` (page pixels).
// A band instance taller than the room left on a page is split into several parts.
struct PlacedBand {
    const Band* band = nullptr;
    std::shared_ptr<const BandInstance> instance;
    qreal top = 0;
    qreal from = 0;
    qreal to = 0;
    bool firstPart() const { return from <= 0; }
    bool lastPart() const { return to >= instance->height; }
};

struct Page {
    int number = 0;
    std::vector<PlacedBand> bands;
};

// A report laid out into pages. It refers to the report's bands and elements: keep the report
// alive and unchanged while the document is painted.
struct Document {
    QString title;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QSizeF pageSize;   // report pixels
    qreal leftMargin = 0;
    std::array<std::vector<ElementStyle>, 4> styles; // per band kind, per element
    std::vector<Page> pages;
    int rows = 0;      // rows the detail band printed

    const std::vector<ElementStyle>& stylesOf(const Band& band) const
    {
        return styles[static_cast<std::size_t>(band.kind())];
    }
};

// Walks the report's rows and places its bands on pages. Throws ReportError when a field is
// unknown or a page has no room for its bands; errors of the rows or of a hook pass through.
Document layout(Report& report);

} // namespace report
