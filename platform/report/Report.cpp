/*
 * Holds a report's bands and page geometry and offers shortcuts to its outputs. Each output call
 * runs a fresh layout and passes the resulting document on, so settings and rows must be ready
 * beforehand.
 */
#include "Report.h"

#include "Layout.h"
#include "Output.h"
#include "PreviewWindow.h"
#include "Units.h"

#include <cmath>

namespace report {

Report::Report() : font_(QStringLiteral("Arial"), 10)
{
    // band() indexes this array by the numeric value of the kind, so slots and enumerators must
    // stay in step.
    bands_[0] = std::make_unique<Band>(*this, Band::Kind::PageHeader, QStringLiteral("PageHeader"));
    bands_[1] = std::make_unique<Band>(*this, Band::Kind::ColumnHeader, QStringLiteral("ColumnHeader"));
    bands_[2] = std::make_unique<Band>(*this, Band::Kind::Detail, QStringLiteral("Detail"));
    bands_[3] = std::make_unique<Band>(*this, Band::Kind::PageFooter, QStringLiteral("PageFooter"));
}

Report::~Report() = default;

QSizeF Report::pageSize() const
{
    return orientation_ == QPageLayout::Portrait ? kA4Portrait : kA4Portrait.transposed();
}

qreal Report::bandWidth() const
{
    // In portrait with 10 mm margins, 793.70 - 37.80 - 37.80 is about 718.11, rounded to 718.
    return std::round(pageSize().width() - mm(margins_.left()) - mm(margins_.right()));
}

Element* Report::findElement(const QString& name) const
{
    for (const auto& b : bands_) {
        if (Element* e = b->find(name))
            return e;
    }
    return nullptr;
}

Document Report::layout()
{
    // The qualifier is needed: a bare call would find this member, not the free function.
    return report::layout(*this);
}

void Report::writePdf(const QString& path)
{
    report::writePdf(layout(), path);
}

void Report::print(QPrinter& printer)
{
    report::print(layout(), printer);
}

bool Report::printWithDialog(QWidget* parent)
{
    return report::printWithDialog(layout(), parent);
}

void Report::preview(QWidget* parent)
{
    // The window only refers to this local, which lives until exec returns.
    const Document document = layout();
    PreviewWindow window(document, parent);
    window.exec();
}

} // namespace report
