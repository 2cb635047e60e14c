#pragma once

#include <ui/DataControls.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <vector>

// What a user would see as a broken layout, found in a shown window: a control squeezed below its
// minimum size (a 4-pixel date field), a control outside its parent (cut off by the edge), two
// sibling controls on top of each other, a caption that does not fit (a label, a button, a
// column's title). A test reads the window's geometry as Qt laid it out, so it sees what a
// screenshot would show without comparing pictures.
namespace uitest {

namespace layout {

inline QString nameOf(const QWidget* w)
{
    const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    const QWidget* parent = w->parentWidget();
    while (parent && parent->objectName().isEmpty() && !parent->isWindow())
        parent = parent->parentWidget();
    return parent && !parent->isWindow() ? parent->objectName() + QLatin1Char('/') + name : name;
}

inline QString sizeText(QSize s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// The controls whose inside belongs to them: a line edit in a combo box or the viewport of a grid
// is laid out by its owner and is not a control a window places.
inline bool isLeafControl(const QWidget* w)
{
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QComboBox*>(w)
        || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QLineEdit*>(w)
        || qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w);
}

// The width a button's caption and picture need inside its frame.
inline int captionWidth(const QAbstractButton* b)
{
    const QString text = b->text();
    const int width = text.isEmpty() ? 0 : b->fontMetrics().size(Qt::TextShowMnemonic, text).width();
    if (b->icon().isNull())
        return width;
    const auto* tool = qobject_cast<const QToolButton*>(b);
    const Qt::ToolButtonStyle style = tool ? tool->toolButtonStyle() : Qt::ToolButtonTextBesideIcon;
    if (style == Qt::ToolButtonTextOnly)
        return width;
    if (style == Qt::ToolButtonTextUnderIcon)
        return std::max(width, b->iconSize().width());
    return width + b->iconSize().width() + 4;
}

inline void checkCaption(const QWidget* w, QStringList& faults)
{
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return;
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
        const QSize needed = label->wordWrap()
            ? QSize(0, label->heightForWidth(label->width()))
            : label->fontMetrics().size(Qt::TextShowMnemonic, label->text());
        if (needed.width() > room.width() || needed.height() > room.height())
            faults << QStringLiteral("%1: its caption \"%2\" needs %3 and has %4")
                          .arg(nameOf(w), label->text(), sizeText(needed), sizeText(room.size()));
        return;
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(w); button && !(button->text().isEmpty() && button->icon().isNull())) {
        // Push and tool buttons draw a frame and a margin round the caption; check boxes and radio
        // buttons tell their whole need in their size hint.
        const bool framed = qobject_cast<const QPushButton*>(w) || qobject_cast<const QToolButton*>(w);
        const QSize needed = framed ? QSize(captionWidth(button) + 4, button->fontMetrics().height()) : button->sizeHint();
        if (needed.width() > button->width() || needed.height() > button->height())
            faults << QStringLiteral("%1: its caption \"%2\" needs %3 and has %4")
                          .arg(nameOf(w), button->text(), sizeText(needed), sizeText(button->size()));
    }
}

// A column title that its section cuts: the header draws it elided.
inline void checkColumnTitles(const QTableView* view, QStringList& faults)
{
    const QHeaderView* header = view->horizontalHeader();
    if (!header || !header->isVisible() || !view->model())
        return;
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section) || header->sectionSize(section) == 0)
            continue;
        const QString title = view->model()->headerData(section, Qt::Horizontal).toString();
        QFont font = header->font();
        const QVariant own = view->model()->headerData(section, Qt::Horizontal, Qt::FontRole);
        if (own.isValid())
            font = own.value<QFont>();
        const int needed = QFontMetrics(font).horizontalAdvance(title) + 2 * margin;
        if (needed > header->sectionSize(section))
            faults << QStringLiteral("%1: the title \"%2\" needs %3 px and its column has %4")
                          .arg(nameOf(view), title)
                          .arg(needed)
                          .arg(header->sectionSize(section));
    }
}

inline void checkChildren(const QWidget* parent, QStringList& faults)
{
    std::vector<const QWidget*> shown;
    for (QObject* object : parent->children()) {
        auto* w = qobject_cast<QWidget*>(object);
        if (!w || w->isWindow() || !w->isVisibleTo(parent))
            continue;
        shown.push_back(w);
        const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
        // A label showing data (a description beside a code) may cut its text: its height counts,
        // its width is the window's choice.
        const bool dataText = dynamic_cast<const ui::DBText*>(w) != nullptr;
        if (least.isValid() && (w->height() < least.height() || (!dataText && w->width() < least.width())))
            faults << QStringLiteral("%1: %2 is less than its minimum %3").arg(nameOf(w), sizeText(w->size()), sizeText(least));
        if (!parent->rect().contains(w->geometry()))
            faults << QStringLiteral("%1: at %2,%3 %4 it lies outside %5 (%6)")
                          .arg(nameOf(w))
                          .arg(w->x())
                          .arg(w->y())
                          .arg(sizeText(w->size()), nameOf(parent), sizeText(parent->size()));
        if (!dataText)
            checkCaption(w, faults);
        if (auto* view = qobject_cast<const QTableView*>(w))
            checkColumnTitles(view, faults);
        if (!isLeafControl(w))
            checkChildren(w, faults);
    }
    // A picture under the controls it wholly holds (a message frame) is their backdrop, not a
    // control they cover.
    const auto backdrop = [](const QWidget* under, const QWidget* over) {
        auto* picture = qobject_cast<const QLabel*>(under);
        return picture && !picture->pixmap().isNull() && under->geometry().contains(over->geometry());
    };
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i]->geometry().intersects(shown[j]->geometry()) && !backdrop(shown[i], shown[j]))
                faults << QStringLiteral("%1 and %2 overlap").arg(nameOf(shown[i]), nameOf(shown[j]));
}

} // namespace layout

// Every fault of the shown window's layout, one line each; empty when a user sees every control
// whole.
inline QStringList layoutFaults(const QWidget* window)
{
    QStringList faults;
    if (window->minimumSizeHint().isValid() && (window->width() < window->minimumSizeHint().width()
                                                 || window->height() < window->minimumSizeHint().height()))
        faults << QStringLiteral("the window: %1 is less than its minimum %2")
                      .arg(layout::sizeText(window->size()), layout::sizeText(window->minimumSizeHint()));
    layout::checkChildren(window, faults);
    return faults;
}

} // namespace uitest
