// Opens the preview window with a sample listing on the screen the program runs on and saves
// a picture of it: `scripts/screenshot report-preview` runs it.

#include "ListingReport.h"

#include "report/Layout.h"
#include "report/PreviewWindow.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>

#include <cstdio>

// Returns 2 when no picture path is given, 1 when the picture cannot be saved and 0 on success,
// with the path printed on standard output.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: report_screenshot <picture.png> [page]\n");
        return 2;
    }
    const QString picture = arguments.at(1);
    // Pages count from 1 on the command line and from 0 in the window, so "2" becomes 1.
    const int page = arguments.size() > 2 ? arguments.at(2).toInt() - 1 : 0;

    reporttest::Listing listing(reporttest::numberedColumns());
    auto rows = reporttest::numberedRows(120);
    listing.report.setRows(&rows);
    QImage logo(290, 122, QImage::Format_RGB32);
    logo.fill(QColor(30, 80, 150));
    {
        QPainter painter(&logo);
        painter.setPen(Qt::white);
        painter.setFont(QFont(QStringLiteral("Arial"), 28, QFont::Bold));
        painter.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("Empresa"));
    }
    static_cast<report::Image*>(listing.report.findElement(QStringLiteral("Logo")))->setImage(logo);

    const report::Document document = listing.report.layout();
    report::PreviewWindow window(document);
    window.showPage(page);
    bool saved = false;
    // Must be set before exec, which blocks until the window closes. The timer fires inside that
    // loop, grabs the window after 300 ms, and reject then lets exec return with the result in
    // saved.
    QTimer::singleShot(300, &window, [&] {
        saved = window.grab().save(picture);
        window.reject();
    });
    window.exec();
    if (!saved) {
        std::fprintf(stderr, "could not save %s\n", qPrintable(picture));
        return 1;
    }
    std::printf("%s\n", qPrintable(picture));
    return 0;
}
