/*
 * Shows a query's rows through a fixed number of panels with like controls, and turns scrolling,
 * the wheel and clicks into moves of the query's current record. The panels keep no row numbers of
 * their own: top_ is the row of the first panel, and the others count on from it. Data events
 * reach sync(), which adjusts top_, gives each row-bound control its row and sets the scroll bar.
 * User moves run through userMoved(), which makes the move, syncs, and only then carries the focus
 * along.
 */
#include "DBCtrlGrid.h"

#include "RecordRow.h"

#include <data/Query.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace ui {

// A row count below 1 becomes 1, because layoutPanels() divides the height by it.
DBCtrlGrid::DBCtrlGrid(const QString& name, QWidget* parent, int rowCount)
    : QFrame(parent)
    , Control(this, name, QStringLiteral("TDBCtrlGrid"))
    , scrollBar_(new QScrollBar(Qt::Vertical, this))
    , rowCount_(std::max(1, rowCount))
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::NoFocus);
    scrollBar_->setFocusPolicy(Qt::NoFocus);
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int value) {
        // sync() sets the bar's value itself; without this test that would come back as a move by
        // the user.
        if (syncing_)
            return;
        userMoved([this, value] {
            // The bar counts from 0 and records from 1, so value 4 moves to record 5.
            if (data::Query* q = dataSet(); q && q->isActive())
                q->setRecNo(value + 1);
        });
    });
}

void DBCtrlGrid::setPanelTemplate(std::vector<PanelItem> items)
{
    template_ = std::move(items);
    buildPanels();
}

void DBCtrlGrid::buildPanels()
{
    // The controls are made as children of the frame, so Qt deletes them with it; panels_ must
    // then be emptied before anything follows its pointers.
    for (Panel& p : panels_)
        delete p.frame;
    panels_.clear();
    for (int i = 0; i < rowCount_; ++i) {
        Panel p{new QFrame(this), {}};
        p.frame->setObjectName(objectName() + QStringLiteral("Panel") + QString::number(i));
        p.frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
        for (const PanelItem& item : template_) {
            QWidget* w = item.make(item.name, p.frame);
            w->setGeometry(item.geometry);
            // The panel's index is captured, not its row: selectPanel() looks the row up when the
            // focus arrives, so the handler stays right after the panels scroll.
            if (auto* c = dynamic_cast<Control*>(w))
                c->beforeEnter = [this, i] { selectPanel(i); };
            p.controls.push_back(w);
        }
        panels_.push_back(std::move(p));
    }
    layoutPanels();
    sync();
}

void DBCtrlGrid::layoutPanels()
{
    const QRect area = contentsRect();
    const int barWidth = scrollBar_->sizeHint().width();
    scrollBar_->setGeometry(area.right() + 1 - barWidth, area.top(), barWidth, area.height());
    // Whole pixels only: a height of 100 with 3 panels gives 33 each and leaves 1 free at the
    // bottom.
    const int height = area.height() / rowCount_;
    for (std::size_t i = 0; i < panels_.size(); ++i)
        panels_[i].frame->setGeometry(area.left(), area.top() + static_cast<int>(i) * height,
                                      area.width() - barWidth, height);
}

void DBCtrlGrid::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    layoutPanels();
}

void DBCtrlGrid::sync()
{
    const data::Query* q = dataSet();
    const int count = q && q->isActive() ? q->recordCount() : 0;
    const int current = count > 0 ? q->recNo() - 1 : -1;
    // The current record's panel is always shown; otherwise the panels keep their place, and
    // no panel stays empty while there are rows above the top one.
    if (current >= 0 && current < top_)
        top_ = current;
    else if (current >= top_ + rowCount_)
        top_ = current - rowCount_ + 1;
    // With 10 rows and 3 panels top_ ends at 7 at most; with 2 rows it is 0 and the third panel is
    // hidden.
    top_ = std::clamp(top_, 0, std::max(0, count - rowCount_));

    syncing_ = true;
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        const int row = top_ + static_cast<int>(i);
        for (QWidget* w : panels_[i].controls)
            if (auto* bound = dynamic_cast<RecordRow*>(w))
                bound->setRecordRow(row);
        panels_[i].frame->setFrameShadow(row == current ? QFrame::Sunken : QFrame::Raised);
        panels_[i].frame->setVisible(row < count);
    }
    // The bar stands for the current record, not the top panel, so 10 rows give the range 0 to 9
    // whatever the panel count.
    scrollBar_->setRange(0, std::max(0, count - 1));
    scrollBar_->setPageStep(rowCount_);
    scrollBar_->setValue(std::max(0, current));
    scrollBar_->setEnabled(count > 1);
    syncing_ = false;
}

QFrame* DBCtrlGrid::panel(int index) const
{
    if (index < 0 || index >= static_cast<int>(panels_.size()))
        return nullptr;
    return panels_[static_cast<std::size_t>(index)].frame;
}

int DBCtrlGrid::panelRow(int index) const
{
    const data::Query* q = dataSet();
    const int count = q && q->isActive() ? q->recordCount() : 0;
    const int row = top_ + index;
    return index >= 0 && index < rowCount_ && row < count ? row : -1;
}

QWidget* DBCtrlGrid::control(int panelIndex, const QString& name) const
{
    if (panelIndex < 0 || panelIndex >= static_cast<int>(panels_.size()))
        return nullptr;
    for (QWidget* w : panels_[static_cast<std::size_t>(panelIndex)].controls)
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return w;
    return nullptr;
}

QList<QWidget*> DBCtrlGrid::controls(const QString& name) const
{
    QList<QWidget*> found;
    for (int i = 0; i < static_cast<int>(panels_.size()); ++i)
        if (QWidget* w = control(i, name))
            found.append(w);
    return found;
}

int DBCtrlGrid::currentPanel() const
{
    const data::Query* q = dataSet();
    if (!q || !q->isActive() || q->isEmpty())
        return -1;
    const int index = q->recNo() - 1 - top_;
    return index >= 0 && index < rowCount_ ? index : -1;
}

QWidget* DBCtrlGrid::currentControl(const QString& name) const
{
    return control(currentPanel(), name);
}

// Nothing is moved when the row is already current, so going between controls of one panel does
// not disturb a record being edited.
void DBCtrlGrid::selectPanel(int index)
{
    data::Query* q = dataSet();
    const int row = panelRow(index);
    if (q && row >= 0 && row != q->recNo() - 1)
        q->setRecNo(row + 1);
}

// Climbs from the widget through its parents, so a part inside a compound control still finds its
// panel. A null widget, or one outside the panels, gives -1.
int DBCtrlGrid::panelOf(const QWidget* widget) const
{
    for (const QWidget* w = widget; w && w != this; w = w->parentWidget())
        for (std::size_t i = 0; i < panels_.size(); ++i)
            if (w == panels_[i].frame)
                return static_cast<int>(i);
    return -1;
}

void DBCtrlGrid::userMoved(const std::function<void()>& move)
{
    // The control of the panels that has the focus, found by its template name.
    QString focusName;
    const int focusPanel = panelOf(QApplication::focusWidget());
    if (focusPanel >= 0)
        for (QWidget* w : panels_[static_cast<std::size_t>(focusPanel)].controls)
            if (w == QApplication::focusWidget() || w->isAncestorOf(QApplication::focusWidget()))
                focusName = w->objectName();
    // The focus was noted before this, since the move can change which panel is current. What
    // follows reads the query's position afresh instead of assuming that the move took place.
    runHandler(this, move);
    sync();
    const int now = currentPanel();
    if (!focusName.isEmpty() && now >= 0 && now != focusPanel)
        if (QWidget* w = control(now, focusName))
            w->setFocus(Qt::OtherFocusReason);
}

void DBCtrlGrid::mousePressEvent(QMouseEvent* event)
{
    const int index = panelOf(childAt(event->position().toPoint()));
    if (index < 0 || event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    userMoved([this, index] { selectPanel(index); });
}

void DBCtrlGrid::wheelEvent(QWheelEvent* event)
{
    // Each wheel event moves one record whatever the size of its delta; a positive delta goes
    // back.
    const int delta = event->angleDelta().y();
    data::Query* q = dataSet();
    if (delta == 0 || !q || !q->isActive()) {
        QFrame::wheelEvent(event);
        return;
    }
    userMoved([q, delta] { q->moveBy(delta > 0 ? -1 : 1); });
}

} // namespace ui
