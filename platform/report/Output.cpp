#include "Output.h"

#include "PagePainter.h"
#include "ReportError.h"

#include <QPainter>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>

namespace report {

namespace {

QPageLayout pageLayout(const Document& document)
{
    return QPageLayout(QPageSize(QPageSize::A4), document.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// After a page turns, the device may have another size: map the page's report pixels onto it again.
void mapPage(QPainter& painter, QPagedPaintDevice& device, const Document& document)
{
    const QRect sheet(0, 0, device.width(), device.height());
    painter.setViewport(sheet);
    painter.setWindow(sheet);
    painter.setWorldTransform(QTransform::fromScale(sheet.width() / document.pageSize.width(),
                                                    sheet.height() / document.pageSize.height()));
}

} // namespace

void paintDocument(QPainter& painter, QPagedPaintDevice& device, const Document& document)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (std::size_t i = 0; i < document.pages.size(); ++i) {
        if (i > 0 && !device.newPage())
            throw ReportError(QStringLiteral("Could not start page %1 of the report").arg(i + 1));
        mapPage(painter, device, document);
        paintPage(painter, document, i);
    }
}

int writePdf(const Document& document, const QString& path)
{
    if (document.pages.empty())
        return 0;
    const auto failed = [&path](const QString& reason) {
        return ReportError(QStringLiteral("Could not write the PDF file '%1': %2").arg(path, reason));
    };
    // The pages go to a temporary file that replaces the target only once all of it is written:
    // a failure (a full disk, an error while painting) leaves no truncated PDF behind and keeps
    // a former file of that name as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw failed(file.errorString());
    {
        QPdfWriter writer(&file);
        writer.setTitle(document.title);
        writer.setCreator(QStringLiteral("lancamento"));
        writer.setPageLayout(pageLayout(document));
        QPainter painter;
        if (!painter.begin(&writer))
            throw failed(file.errorString());
        paintDocument(painter, writer, document);
        if (!painter.end())
            throw failed(file.errorString());
    }
    // The PDF device does not look at its writes' results, and the buffered tail is written only
    // here: flush() is where a short write shows.
    if (!file.flush() || !file.commit())
        throw failed(file.errorString());
    return static_cast<int>(document.pages.size());
}

void print(const Document& document, QPrinter& printer)
{
    if (document.pages.empty())
        return;
    // The sheet's corner is the origin: the report keeps its own margins.
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(document.orientation);
    if (printer.docName().isEmpty())
        printer.setDocName(document.title);
    QPainter painter;
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("Could not open the printer '%1'").arg(printer.printerName()));
    paintDocument(painter, printer, document);
    if (!painter.end())
        throw ReportError(QStringLiteral("Printing on '%1' failed").arg(printer.printerName()));
}

bool printWithDialog(const Document& document, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(document.title);
    printer.setPageOrientation(document.orientation);
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    print(document, printer);
    return true;
}

} // namespace report
