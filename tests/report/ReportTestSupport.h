#pragma once

#include "PdfProbe.h"

#include "report/Report.h"
#include "report/Units.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace reporttest {

// Writes reports into a temporary folder and reads them back with the poppler tools.
class PdfTest : public testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }

    PdfFacts render(report::Report& report, const QString& name = QStringLiteral("report.pdf"))
    {
        report.writePdf(path(name));
        return inspectPdf(path(name));
    }

    // Horizontal position, in points, of a report pixel measured from the band's left edge.
    static qreal bandX(const report::Report& report, qreal pixels)
    {
        return toPoints(report::mm(report.margins().left()) + pixels);
    }

private:
    QTemporaryDir dir_;
};

} // namespace reporttest
