/*
 * Builds the grid control. A Grid stacks a table view, its footer and, for a banded view, a strip
 * of band captions in one vertical layout. HeaderStrip draws both strips and asks a provider
 * function for its cells at every paint, so it stores no texts or sums, and whoever changes the
 * data behind it has to call update(). GridTableView adds footer summaries, automatic column
 * widths, a sort menu on the header and event callbacks to DataTableView. The constructors depend
 * on order: the base view must be in the layout before the band strip can be placed above it.
 */
#include "GridView.h"

#include "BuiltinTexts.h"

#include <data/DisplayFormat.h>
#include <data/Field.h>
#include <data/Query.h>

#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace ui {

// A row of cells lined up with the columns of a table view: band captions above the header,
// summaries in the footer.
class HeaderStrip : public QWidget {
public:
    // One box of the strip. `first` and `last` are logical column indexes, both included; a footer
    // cell has the same value in both.
    struct Cell {
        int first;
        int last;
        QString text;
        Qt::Alignment alignment;
    };
    using Provider = std::function<std::vector<Cell>()>;

    HeaderStrip(QTableView* view, QWidget* parent, Provider provider)
        : QWidget(parent), view_(view), provider_(std::move(provider))
    {
        setFixedHeight(fontMetrics().height() + 6);
        auto* header = view->horizontalHeader();
        // The strip draws from the header's current positions, so resizing, a changed geometry and
        // sideways scrolling each call for a repaint.
        connect(header, &QHeaderView::sectionResized, this, [this] { update(); });
        connect(header, &QHeaderView::geometriesChanged, this, [this] { update(); });
        connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        // Header positions count from the viewport's left edge, the painter's from the strip's.
        // The parent must be an ancestor of the view for mapTo to work. With the viewport at 30 in
        // the parent and the strip at 0, a section at 100 is drawn at 130.
        const int offset = view_->viewport()->mapTo(parentWidget(), QPoint(0, 0)).x() - x();
        auto* header = view_->horizontalHeader();
        for (const Cell& c : provider_()) {
            int left = -1;
            int right = -1;
            for (int i = c.first; i <= c.last; ++i) {
                if (view_->isColumnHidden(i))
                    continue;
                const int x = header->sectionViewportPosition(i);
                if (left < 0)
                    left = x;
                right = x + header->sectionSize(i);
            }
            if (left < 0)
                continue;
            // drawRect paints its bottom line one pixel below the given height, so height() - 1
            // keeps that line inside the strip.
            const QRect r(left + offset, 0, right - left, height() - 1);
            p.setPen(palette().color(QPalette::Mid));
            p.drawRect(r);
            p.setPen(palette().color(QPalette::ButtonText));
            p.drawText(r.adjusted(3, 0, -3, 0), static_cast<int>(c.alignment | Qt::AlignVCenter), c.text);
        }
    }

private:
    QTableView* view_;
    Provider provider_;
};

Grid::Grid(const QString& name, QWidget* parent)
    : QWidget(parent)
    , Control(this, name, QStringLiteral("TcxGrid"))
    , layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

GridTableView* Grid::addTableView(const QString& name)
{
    // The view adds itself to the layout in its constructor and is a child of this grid, which
    // deletes it; callers must not.
    return new GridTableView(name, this);
}

GridBandedTableView* Grid::addBandedTableView(const QString& name)
{
    return new GridBandedTableView(name, this);
}

GridTableView::GridTableView(const QString& name, Grid* grid, const QString& className)
    : DataTableView(grid)
    , Control(this, name, className)
{
    // The stretch of 1 gives the view all spare height, while the strips keep their fixed one.
    grid->layout_->addWidget(this, 1);
    footer_ = new HeaderStrip(this, grid, [this] {
        std::vector<HeaderStrip::Cell> cells;
        for (const Summary& s : summaries_)
            cells.push_back({s.column, s.column, footerText(s.column), column(s.column).alignment & Qt::AlignHorizontal_Mask});
        return cells;
    });
    grid->layout_->addWidget(footer_);
    // Stays hidden until setFooterVisible(true), even when summaries are added.
    footer_->hide();
    // While rows arrive the footer counts and sums what has arrived.
    connect(dataModel(), &QAbstractItemModel::rowsInserted, footer_, [this] { footer_->update(); });
    GridStyles s;
    setStyles(s);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
        // Moves the focus first, so that the handler already finds the clicked column focused.
        setFocusedColumn(c);
        if (onHeaderClick)
            runHandler(this, [&] { onHeaderClick(this, c); });
    });
    connect(this, &QTableView::doubleClicked, this, [this] { fire(onCellDblClick, this); });
    // Without this policy Qt does not emit customContextMenuRequested.
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(horizontalHeader(), &QHeaderView::customContextMenuRequested, this, [this](const QPoint& pos) {
        headerMenu(horizontalHeader()->mapToGlobal(pos), horizontalHeader()->logicalIndexAt(pos));
    });
}

GridColumn& GridTableView::addColumn(const QString& name, const QString& fieldName, const QString& title, int width)
{
    GridColumn c;
    c.name = name;
    c.fieldName = fieldName;
    c.title = title;
    c.width = width;
    return dataModel()->addColumn(c);
}

int GridTableView::columnIndex(const QString& columnName) const
{
    const auto& cols = dataModel()->columns();
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (cols[i].name.compare(columnName, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

void GridTableView::setColumnAutoWidth(bool on)
{
    autoWidth_ = on;
    if (on)
        fitColumns();
    else
        applyColumns();
}

// Shares the viewport's width by the set widths, skipping hidden columns and those without a
// width. Three columns of 100 in a view of 400 get 133, 133 and 134.
void GridTableView::fitColumns()
{
    const auto& cols = dataModel()->columns();
    int total = 0;
    int last = -1;
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (cols[i].visible && cols[i].width > 0) {
            total += cols[i].width;
            last = static_cast<int>(i);
        }
    const int available = viewport()->width();
    // Nothing to share out, or a viewport that has no width yet. This also keeps the division
    // below from dividing by zero.
    if (total <= 0 || available <= 0)
        return;
    int given = 0;
    for (int i = 0; i <= last; ++i) {
        const GridColumn& c = cols[static_cast<std::size_t>(i)];
        if (!c.visible || c.width <= 0)
            continue;
        // The last column takes what rounding left over, so the columns end at the view's edge.
        const int width = i == last ? available - given
                                    : static_cast<int>(static_cast<qint64>(c.width) * available / total);
        // A narrow column may round down to 0 and still gets one pixel: 1 of a total of 2000 in a
        // view of 800 does.
        setColumnWidth(i, std::max(width, 1));
        given += width;
    }
}

// The viewport, not the view: a vertical scroll bar that comes or goes changes the width too.
bool GridTableView::viewportEvent(QEvent* event)
{
    // The base class handles the resize first, so the columns are fitted to a view that has
    // already taken it in.
    const bool handled = DataTableView::viewportEvent(event);
    if (autoWidth_ && event->type() == QEvent::Resize)
        fitColumns();
    return handled;
}

SortOrder GridTableView::sortOrder(int column) const
{
    const auto& cols = dataModel()->columns();
    // An index outside the columns counts as unsorted instead of reaching past the end.
    if (column < 0 || column >= static_cast<int>(cols.size()))
        return SortOrder::None;
    return cols[static_cast<std::size_t>(column)].sortOrder;
}

void GridTableView::setSortOrder(int column, SortOrder order)
{
    dataModel()->setSortOrder(column, order);
}

void GridTableView::addFooterSummary(int column, SummaryKind kind, const QString& prefix, const QString& format)
{
    summaries_.push_back({column, kind, prefix, format});
    footer_->update();
}

void GridTableView::setFooterVisible(bool on)
{
    footer_->setVisible(on);
}

QString GridTableView::footerText(int column) const
{
    const data::Query* q = dataModel()->dataSet();
    for (const Summary& s : summaries_) {
        if (s.column != column)
            continue;
        // Without open data the prefix stands alone, with no zero after it.
        if (!q || !q->isActive())
            return s.prefix;
        // Counts the rows read so far rather than asking for a total, so the number grows while
        // rows arrive.
        if (s.kind == SummaryKind::Count)
            return s.prefix + (s.format.isEmpty() ? QString::number(q->rowsRead())
                                                  : data::formatNumber(q->rowsRead(), s.format));
        data::Field* f = dataModel()->field(column);
        // Added up again at each paint, over all rows read, so the cost grows with them. Among 10,
        // a text and 2.5 the text is skipped and the sum is 12.5. A column without a field shows a
        // formatted 0.
        double sum = 0;
        // Only numbers add up: this runs while painting, where a text that is no number must
        // not raise.
        if (f)
            for (int r = 0; r < q->rowsRead(); ++r) {
                const data::Value v = q->valueAt(r, f->index());
                if (v.type() == data::FieldType::Number || v.type() == data::FieldType::Integer)
                    sum += v.toNumber();
            }
        return s.prefix + data::formatNumber(sum, s.format.isEmpty() ? QStringLiteral(",0.00") : s.format);
    }
    return {};
}

void GridTableView::drawCell(CellDraw& cell)
{
    if (onCustomDrawCell)
        onCustomDrawCell(this, cell);
}

void GridTableView::focusedRecordChanged()
{
    if (onFocusedRecordChanged)
        onFocusedRecordChanged(this);
}

void GridTableView::rowsReloaded()
{
    if (autoWidth_)
        fitColumns();
    // The footer keeps no values, so repainting is enough to bring its sums up to date.
    footer_->update();
}

void GridTableView::headerMenu(const QPoint& globalPos, int column)
{
    QMenu menu;
    menu.addAction(builtinText(BuiltinText::GridSortAscending), this, [this, column] { setSortOrder(column, SortOrder::Ascending); });
    menu.addAction(builtinText(BuiltinText::GridSortDescending), this, [this, column] { setSortOrder(column, SortOrder::Descending); });
    menu.addAction(builtinText(BuiltinText::GridClearSorting), this, [this, column] { setSortOrder(column, SortOrder::None); });
    // exec blocks until the menu closes and the chosen action has run, so the menu can live on the
    // stack.
    menu.exec(globalPos);
}

GridBandedTableView::GridBandedTableView(const QString& name, Grid* grid)
    : GridTableView(name, grid, QStringLiteral("TcxGridDBBandedTableView"))
{
    bandStrip_ = new HeaderStrip(this, grid, [this] {
        std::vector<HeaderStrip::Cell> cells;
        for (int b = 0; b < bands_.size(); ++b) {
            int first = -1;
            int last = -1;
            for (int c = 0; c < columnCount(); ++c) {
                if (column(c).band != b)
                    continue;
                if (first < 0)
                    first = c;
                last = c;
            }
            // The caption spans from the band's first to its last column by index, so the columns
            // of a band need to be neighbours. A band without columns gets no box.
            if (first >= 0)
                cells.push_back({first, last, bands_[b], Qt::AlignHCenter});
        }
        return cells;
    });
    auto* layout = static_cast<QVBoxLayout*>(grid->layout());
    // Inserting at the view's own index pushes the view down and puts the strip directly above it.
    // The base constructor has already added the view, so indexOf finds it.
    layout->insertWidget(layout->indexOf(this), bandStrip_);
}

int GridBandedTableView::addBand(const QString& caption)
{
    bands_ << caption;
    bandStrip_->update();
    // The index to pass as `band` to addColumn. The first band gets 0, which is also that
    // parameter's default.
    return static_cast<int>(bands_.size()) - 1;
}

GridColumn& GridBandedTableView::addColumn(const QString& name, const QString& fieldName, const QString& title, int width, int band)
{
    // Hides the base version rather than overriding it, so a call through a GridTableView pointer
    // sets no band. The band is written through the returned reference, which must therefore be
    // the model's own column.
    GridColumn& c = GridTableView::addColumn(name, fieldName, title, width);
    c.band = band;
    bandStrip_->update();
    return c;
}

} // namespace ui
