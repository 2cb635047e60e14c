#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <vector>

namespace reporttest {

// A word of a PDF page with its box in points from the page's top-left corner.
struct Word {
    int page = 0; // 1-based
    QRectF box;
    QString text;
};

// What the poppler tools read from a PDF file.
struct PdfFacts {
    int pages = 0;
    QSizeF pageSize;        // of the first page, in points
    QStringList pageTexts;  // pdftotext -layout, one entry per page
    std::vector<Word> words;
    QStringList fonts;      // pdffonts: the base names of the fonts used, subset tags removed


    std::vector<Word> find(const QString& text) const;
    std::vector<Word> onPage(int page) const;
};

// Runs pdfinfo and pdftotext on the file; throws std::runtime_error when a tool fails.
PdfFacts inspectPdf(const QString& path);

// Report pixels (96 to the inch) as PDF points.
constexpr qreal toPoints(qreal pixels)
{
    return pixels * 72.0 / 96.0;
}

} // namespace reporttest
