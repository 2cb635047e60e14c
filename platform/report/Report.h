#pragma once

#include "Band.h"
#include "RowSource.h"

#include <QDateTime>
#include <QFont>
#include <QMarginsF>
#include <QPageLayout>
#include <QString>

#include <array>
#include <functional>

class QPrinter;
class QWidget;

namespace report {

struct Document;

// A banded report on A4 paper: its page settings, its four bands and the rows its detail band
// walks. Build it, then lay it out (layout()) and send the pages to a PDF file, a printer or
// the preview window.
class Report {
public:
    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // Caption of the preview window and title of a PDF.
    const QString& title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }

    // The font of every element that does not set its own (Arial 10 pt).
    const QFont& font() const { return font_; }
    void setFont(const QFont& font) { font_ = font; }

    QPageLayout::Orientation orientation() const { return orientation_; }
    void setOrientation(QPageLayout::Orientation orientation) { orientation_ = orientation; }
    // Margins in millimetres (10 on every side unless set).
    QMarginsF margins() const { return margins_; }
    void setMargins(const QMarginsF& millimetres) { margins_ = millimetres; }

    // Page and printable width in report pixels for the current orientation. The band width is
    // counted in whole pixels: 718 in portrait with 10 mm margins.
    QSizeF pageSize() const;
    qreal bandWidth() const;

    Band& band(Band::Kind kind) { return *bands_[static_cast<std::size_t>(kind)]; }
    const Band& band(Band::Kind kind) const { return *bands_[static_cast<std::size_t>(kind)]; }
    Band& pageHeader() { return band(Band::Kind::PageHeader); }
    Band& columnHeader() { return band(Band::Kind::ColumnHeader); }
    Band& detail() { return band(Band::Kind::Detail); }
    Band& pageFooter() { return band(Band::Kind::PageFooter); }
    // An element of any band, by name (without regard to case).
    Element* findElement(const QString& name) const;

    // The rows the detail band prints; not owned. Without rows the detail band never prints.
    RowSource* rows() const { return rows_; }
    void setRows(RowSource* rows) { rows_ = rows; }

    bool printHeaderOnFirstPage() const { return headerOnFirstPage_; }
    void setPrintHeaderOnFirstPage(bool on) { headerOnFirstPage_ = on; }
    bool printFooterOnLastPage() const { return footerOnLastPage_; }
    void setPrintFooterOnLastPage(bool on) { footerOnLastPage_ = on; }
    // Without rows the report still prints one page with its headers and footer, unless this is off.
    bool printIfEmpty() const { return printIfEmpty_; }
    void setPrintIfEmpty(bool on) { printIfEmpty_ = on; }

    // The date and time system data print; the moment of layout when not set.
    QDateTime printDateTime() const { return printDateTime_; }
    void setPrintDateTime(const QDateTime& when) { printDateTime_ = when; }

    // Runs once when a layout starts, before any band.
    std::function<void(Report&)> beforePrint;

    // Shortcuts over layout() and the outputs. Errors of the rows or of a hook travel to the caller.
    Document layout();
    void writePdf(const QString& path);
    void print(QPrinter& printer);
    // Asks for the printer first; false when the user cancels.
    bool printWithDialog(QWidget* parent = nullptr);
    // Shows the preview window modally; returns when the user closes it.
    void preview(QWidget* parent = nullptr);

private:
    QString title_;
    QFont font_;
    QPageLayout::Orientation orientation_ = QPageLayout::Portrait;
    QMarginsF margins_{10, 10, 10, 10};
    std::array<std::unique_ptr<Band>, 4> bands_;
    RowSource* rows_ = nullptr;
    bool headerOnFirstPage_ = true;
    bool footerOnLastPage_ = true;
    bool printIfEmpty_ = true;
    QDateTime printDateTime_;
};

} // namespace report
