/*
 * Turns a report into a Document: pages that list which part of which band goes where, with text
 * already filled in, measured and wrapped. Paginator::run() first resolves fonts and field indexes
 * for the four bands, then walks the rows once, placing a detail band for each and starting pages
 * as room runs out. Each band goes through measure(), which makes a BandInstance, and then
 * place(), which puts it on the last page. The vertical position y_ and the flag pageHasDetail_
 * belong to the current page and are reset by startPage(). Element contents, styles and field
 * indexes are parallel arrays in the order of the band's elements.
 */
#include "Layout.h"

#include "Report.h"
#include "ReportError.h"
#include "Units.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <cmath>
#include <utility>

namespace report {

namespace {

// Tolerance, in report pixels, for comparing positions. Line heights are fractions, so without it
// rounding could push a band that exactly fits onto the next page.
constexpr qreal kEpsilon = 0.001;

// Text is measured on a 96-dpi image, so that widths and line breaks are in report pixels and
// the same whichever device the pages go to later.
const QPaintDevice* measureDevice()
{
    // Built on first use and kept until the program ends, so the returned pointer stays valid. At
    // 96 dpi, 96 / 0.0254 = 3779.5, which rounds to 3780 dots per meter.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        const int dotsPerMeter = qRound(kPixelsPerInch / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

// Breaks the text into lines no wider than the width and appends each line with its measured
// width, so that lines and lineWidths stay parallel.
void wrap(const QString& text, const QFont& font, qreal width, ElementContent& content)
{
    // Without lines a growing block needs no height, and breakPoint() passes over it.
    if (text.isEmpty())
        return;
    QString t = text;
    // The pair goes first: replaced one by one, its two characters would give two breaks and an
    // extra blank line. QTextLayout breaks at the line separator, not at a plain newline.
    t.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    t.replace(QLatin1Char('\r'), QChar::LineSeparator);

    QTextLayout layout(t, font, measureDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A width of zero or less is raised to 1, so the layout gets a positive width even for a
        // collapsed element.
        line.setLineWidth(std::max<qreal>(width, 1));
        QString part = t.mid(line.textStart(), line.textLength());
        // A line's text includes the spaces and the separator it was broken at; they are not to be
        // drawn. Leading spaces stay, and a line of only spaces stays as an empty line that still
        // takes up height.
        while (!part.isEmpty() && (part.back().isSpace() || part.back() == QChar::LineSeparator))
            part.chop(1);
        content.lines.push_back(part);
        content.lineWidths.push_back(line.naturalTextWidth());
    }
    layout.endLayout();
}

QString systemText(const SystemData& e, const QDateTime& when, int page, const QString& title)
{
    QString value;
    switch (e.data()) {
    case SystemData::Data::Date: value = when.toString(QStringLiteral("dd/MM/yyyy")); break;
    case SystemData::Data::Time: value = when.toString(QStringLiteral("hh:mm:ss")); break;
    case SystemData::Data::DateTime: value = when.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")); break;
    case SystemData::Data::PageNumber: value = QString::number(page); break;
    case SystemData::Data::ReportTitle: value = title; break;
    }
    // The element's own text comes before the value: with the text "Page " on page 3 the result is
    // "Page 3".
    return e.text() + value;
}

// Pairs beginWalk() with exactly one endWalk(), whether the layout returns or throws. A null row
// source is accepted and makes both ends do nothing.
class WalkGuard {
public:
    explicit WalkGuard(RowSource* rows) : rows_(rows)
    {
        if (rows_)
            rows_->beginWalk();
    }
    // Ends the walk after it succeeded; errors of the rows reach the caller.
    void finish()
    {
        // The pointer is cleared before the call, so if endWalk() throws, the destructor does not
        // call it a second time.
        RowSource* rows = std::exchange(rows_, nullptr);
        if (rows)
            rows->endWalk();
    }
    // On the way out of a failed layout: the layout's own error is the one to report.
    ~WalkGuard()
    {
        // An exception leaving a destructor would terminate the program, so one from endWalk()
        // stops here.
        try {
            finish();
        } catch (...) {
        }
    }
    // A copy would end the same walk twice.
    WalkGuard(const WalkGuard&) = delete;
    WalkGuard& operator=(const WalkGuard&) = delete;

private:
    // Not owned; null when there are no rows or the walk has already ended.
    RowSource* rows_;
};

// Lays out one report, once: run() moves the finished document out of the object.
class Paginator {
public:
    explicit Paginator(Report& report) : report_(report) {}

    Document run()
    {
        // The hook runs before anything is read from the report, so what it changes in the title,
        // margins, bands or row source still counts.
        if (report_.beforePrint)
            report_.beforePrint(report_);

        doc_.title = report_.title();
        doc_.orientation = report_.orientation();
        doc_.pageSize = report_.pageSize();
        doc_.leftMargin = mm(report_.margins().left());
        for (auto kind : {Band::Kind::PageHeader, Band::Kind::ColumnHeader, Band::Kind::Detail, Band::Kind::PageFooter})
            resolve(report_.band(kind));
        // Taken once, so the date and time are the same on every page however long the layout
        // takes.
        when_ = report_.printDateTime().isValid() ? report_.printDateTime() : QDateTime::currentDateTime();

        rows_ = report_.rows();
        // Fields were resolved above, so an unknown field throws before the walk begins. From here
        // on, each way out ends the walk.
        WalkGuard walk(rows_);
        onRow_ = rows_ && rows_->first();
        if (!onRow_ && !report_.printIfEmpty()) {
            // Ended by hand, because the destructor would swallow an error. The document returned
            // has its title and page size but no pages.
            walk.finish();
            return std::move(doc_);
        }

        const Band& header = report_.pageHeader();
        const Band& columns = report_.columnHeader();
        const Band& footer = report_.pageFooter();
        // The body lies between freshBodyTop_ and footerTop_. With a page height of 1000, margins
        // of 40, a header of 80, column titles of 20 and a footer of 30, it runs from 140 to 930.
        // These are the heights before any text block grows; y_ follows the real ones.
        pageTop_ = mm(report_.margins().top());
        footerTop_ = doc_.pageSize.height() - mm(report_.margins().bottom()) - (footer.enabled() ? footer.height() : 0);
        freshBodyTop_ = pageTop_ + (header.enabled() ? header.height() : 0) + (columns.enabled() ? columns.height() : 0);
        if (footerTop_ - freshBodyTop_ <= kEpsilon)
            throw ReportError(QStringLiteral("The page has no room left between its header and footer bands"));

        // The first row is already current here, so data fields in the first page's header can
        // show it.
        startPage();
        if (report_.detail().enabled()) {
            while (onRow_) {
                placeDetail();
                ++doc_.rows;
                onRow_ = rows_->next();
            }
        }
        // startPage() finishes only the page before it, so the last page needs its own call. It is
        // made even when no detail was placed.
        finishPage(true);
        walk.finish();
        return std::move(doc_);
    }

private:
    // Adds one style and one field index for each element, also for those without text, so that
    // the same index fits the element, its style and its field. A field index of -1 means that no
    // field is bound.
    void resolve(const Band& band)
    {
        auto& styles = doc_.styles[static_cast<std::size_t>(band.kind())];
        auto& fields = fields_[static_cast<std::size_t>(band.kind())];
        for (const auto& e : band.elements()) {
            ElementStyle style;
            int field = -1;
            if (e->isText()) {
                style.font = e->font(report_.font());
                const QFontMetricsF metrics(style.font, measureDevice());
                style.ascent = metrics.ascent();
                style.lineSpacing = metrics.lineSpacing();
                field = fieldOf(*e);
            }
            styles.push_back(std::move(style));
            fields.push_back(field);
        }
    }

    int fieldOf(const Element& e) const
    {
        QString name;
        if (e.kind() == Element::Kind::DataField)
            name = static_cast<const DataField&>(e).field();
        else if (e.kind() == Element::Kind::TextBlock)
            name = static_cast<const TextBlock&>(e).field();
        // An element without a field name, or a report without rows, is no error: it gets -1. Only
        // a name the rows do not know throws.
        if (name.isEmpty() || !report_.rows())
            return -1;
        const int index = report_.rows()->fieldIndex(name);
        if (index < 0)
            throw ReportError(QStringLiteral("%1: field '%2' not found").arg(e.name(), name));
        return index;
    }

    QString fieldText(int field) const
    {
        return (field >= 0 && onRow_) ? rows_->text(field) : QString();
    }

    // Makes the printed instance of a band from the current row, page and element settings. It
    // calls the band's hook, so it should run once per printed instance.
    std::shared_ptr<BandInstance> measure(Band& band)
    {
        // The hook comes before the height and the elements are read, so its changes show in this
        // instance.
        if (band.beforePrint)
            band.beforePrint(band);
        auto instance = std::make_shared<BandInstance>();
        instance->height = band.height();
        const auto& styles = doc_.stylesOf(band);
        const auto& fields = fields_[static_cast<std::size_t>(band.kind())];
        const auto& elements = band.elements();
        // Styles and fields were resolved once, by position; with another number of elements the
        // indexes would no longer match.
        if (elements.size() != styles.size())
            throw ReportError(QStringLiteral("The elements of band %1 changed during printing").arg(band.name()));
        instance->elements.resize(elements.size());

        for (std::size_t i = 0; i < elements.size(); ++i) {
            const Element& e = *elements[i];
            ElementContent& c = instance->elements[i];
            c.visible = e.enabled();
            // A hidden element keeps its empty slot, so later indexes still match, and it does not
            // make the band grow.
            if (!c.visible)
                continue;
            switch (e.kind()) {
            case Element::Kind::Label: c.text = static_cast<const Label&>(e).caption(); break;
            case Element::Kind::DataField: c.text = fieldText(fields[i]); break;
            case Element::Kind::SystemData:
                c.text = systemText(static_cast<const SystemData&>(e), when_, currentPage(), report_.title());
                break;
            case Element::Kind::TextBlock: {
                const auto& block = static_cast<const TextBlock&>(e);
                wrap(fields[i] >= 0 ? fieldText(fields[i]) : block.text(), styles[i].font, e.width(), c);
                if (block.grows()) {
                    // The band grows by what the text needs beyond the block's own height. Three
                    // lines of 16 need 48; in a block of 20 and a band of 40 that gives 40 + 48 -
                    // 20 = 68. The maximum means that the most demanding block decides and that
                    // short text never shrinks the band.
                    const qreal needed = static_cast<qreal>(c.lines.size()) * styles[i].lineSpacing;
                    instance->height = std::max(instance->height, band.height() + needed - e.height());
                }
                break;
            }
            case Element::Kind::Image: c.image = static_cast<const Image&>(e).image(); break;
            case Element::Kind::Shape: break;
            }
            if (e.isText() && e.kind() != Element::Kind::TextBlock)
                c.textWidth = QFontMetricsF(styles[i].font, measureDevice()).horizontalAdvance(c.text);
        }
        return instance;
    }

    // Pages are numbered from 1, so the count is also the number of the last page; it is 0 before
    // the first startPage().
    int currentPage() const { return static_cast<int>(doc_.pages.size()); }

    // The top is a page position, while from and to are measured inside the band. The parts of a
    // split band share one instance.
    void place(Band& band, std::shared_ptr<const BandInstance> instance, qreal top, qreal from, qreal to)
    {
        doc_.pages.back().bands.push_back(PlacedBand{&band, std::move(instance), top, from, to});
    }

    void startPage()
    {
        // The footer of the old page must be placed before the new page is added: place() and
        // currentPage() both work on the last page.
        if (!doc_.pages.empty())
            finishPage(false);
        doc_.pages.push_back(Page{currentPage() + 1, {}});
        y_ = pageTop_;
        pageHasDetail_ = false;
        Band& header = report_.pageHeader();
        // When the first page has no header, y_ stays at the top margin and the body gains that
        // room.
        if (header.enabled() && (currentPage() > 1 || report_.printHeaderOnFirstPage()))
            placeWhole(header);
        if (report_.columnHeader().enabled())
            placeWhole(report_.columnHeader());
    }

    void placeWhole(Band& band)
    {
        auto instance = measure(band);
        // Read before the instance is moved away in the next call.
        const qreal height = instance->height;
        place(band, std::move(instance), y_, 0, height);
        y_ += height;
    }

    void finishPage(bool last)
    {
        Band& footer = report_.pageFooter();
        // The footer sits at the fixed footerTop_, not below the last row. Its room stays reserved
        // even on a last page that prints none.
        if (!footer.enabled() || (last && !report_.printFooterOnLastPage()))
            return;
        auto instance = measure(footer);
        const qreal height = instance->height;
        place(footer, std::move(instance), footerTop_, 0, height);
    }

    // Places the detail band for the current row: on this page when it fits, whole on the next
    // page when it fits there, otherwise split at line boundaries over as many pages as needed.
    void placeDetail()
    {
        Band& detail = report_.detail();
        const std::shared_ptr<BandInstance> instance = measure(detail);
        const qreal height = instance->height;
        // The row was measured before it knew its page: page numbers take the page its first part lands on.
        const auto placePart = [&](qreal partFrom, qreal partTo) {
            if (partFrom <= 0)
                renumber(detail, *instance);
            place(detail, instance, y_, partFrom, partTo);
        };
        // With a body from 140 to 930 and y_ at 900, a row of 50 would end at 950, so it moves
        // whole. On a page without details a move gains nothing, and a row taller than 790 has to
        // be split in any case.
        if (y_ + height > footerTop_ + kEpsilon && pageHasDetail_ && height <= footerTop_ - freshBodyTop_ + kEpsilon)
            startPage();

        qreal from = 0;
        // A row of 125 lines of 16 is 2000 high. Starting at 140 there is room for 790, cut back
        // to 784, which is 49 lines. The next part ends at 1568, and the last 432 leave y_ at 572.
        while (y_ + (height - from) > footerTop_ + kEpsilon) {
            const qreal room = footerTop_ - y_;
            qreal cut = room > kEpsilon ? breakPoint(detail, *instance, from + room) : from;
            if (cut <= from + kEpsilon) {
                // No whole line fits below the earlier rows, so the cut is tried again on a new
                // page. There pageHasDetail_ is false, so the next pass either advances or throws
                // and the loop cannot run forever.
                if (pageHasDetail_) {
                    startPage();
                    continue;
                }
                // Reached when header bands have grown over the whole body, which the check in
                // run() on their original heights does not see.
                if (room <= kEpsilon)
                    throw ReportError(QStringLiteral("The page has no room left between its header and footer bands"));
                cut = from + room; // a single line taller than the page: cut through it
            }
            placePart(from, cut);
            from = cut;
            startPage();
        }
        placePart(from, height);
        // startPage() has reset y_, so only the part on this page counts.
        y_ += height - from;
        pageHasDetail_ = true;
    }

    // Rewrites only the page numbers, without calling the band's hook again. The width is measured
    // again because alignment depends on it: "10" is wider than "9".
    void renumber(const Band& band, BandInstance& instance) const
    {
        const auto& styles = doc_.stylesOf(band);
        for (std::size_t i = 0; i < band.elements().size(); ++i) {
            const Element& e = *band.elements()[i];
            ElementContent& c = instance.elements[i];
            if (!c.visible || e.kind() != Element::Kind::SystemData
                || static_cast<const SystemData&>(e).data() != SystemData::Data::PageNumber)
                continue;
            c.text = systemText(static_cast<const SystemData&>(e), when_, currentPage(), report_.title());
            c.textWidth = QFontMetricsF(styles[i].font, measureDevice()).horizontalAdvance(c.text);
        }
    }

    // The lowest position at or above `limit` that cuts through no line of a text block.
    qreal breakPoint(const Band& band, const BandInstance& instance, qreal limit) const
    {
        const auto& styles = doc_.stylesOf(band);
        qreal cut = limit;
        // Moving the cut up for one block can bring it into a line of another, so passes repeat
        // until none moves it. For two long blocks from 0 with line heights 16 and 24 and a limit
        // of 80, the cut goes 80, 72, 64, 48 and stays. It only ever moves up, so this ends.
        for (bool moved = true; moved;) {
            moved = false;
            for (std::size_t i = 0; i < band.elements().size(); ++i) {
                const Element& e = *band.elements()[i];
                const ElementContent& c = instance.elements[i];
                const qreal spacing = styles[i].lineSpacing;
                // Only wrapped text moves the cut; other elements print whole in one part. The
                // test on spacing also prevents a division by zero.
                if (!c.visible || c.lines.isEmpty() || spacing <= 0)
                    continue;
                const qreal offset = cut - e.top();
                // A cut above the block or below its last line touches none of its lines.
                if (offset <= kEpsilon || offset >= c.lines.size() * spacing - kEpsilon)
                    continue;
                const qreal lineTop = e.top() + std::floor(offset / spacing) * spacing;
                if (cut - lineTop > kEpsilon) {
                    cut = lineTop;
                    moved = true;
                }
            }
        }
        return cut;
    }

    Report& report_;
    Document doc_;
    // Index in the row source for each element, by band kind; -1 without a field.
    std::array<std::vector<int>, 4> fields_;
    QDateTime when_;
    RowSource* rows_ = nullptr;
    bool onRow_ = false;
    qreal pageTop_ = 0;
    qreal footerTop_ = 0;
    qreal freshBodyTop_ = 0;
    // Where the next band goes on the current page.
    qreal y_ = 0;
    // Whether a row has ended on this page; if not, a new page would offer no more room.
    bool pageHasDetail_ = false;
};

} // namespace

Document layout(Report& report)
{
    return Paginator(report).run();
}

} // namespace report
