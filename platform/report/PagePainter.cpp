/*
 * Draws one laid-out page with a QPainter whose coordinates are already report pixels. For each
 * placed band the origin is moved so that drawing uses the band's own coordinates, even for a
 * later part of a split band. The band's colour and frame come first, then its elements in order,
 * so later ones lie on top. Text, widths and line breaks come from the document and are not
 * measured again here. The fill colour under the current band is kept in paper_, so that
 * backgrounds equal to it can be left out.
 */
#include "PagePainter.h"

#include "Units.h"

#include <QPaintDevice>
#include <QPainter>

namespace report {

namespace {

// Where a text of the given width starts inside the box, by the element's alignment.
qreal textStart(const QRectF& box, Qt::Alignment alignment, qreal width)
{
    // Right is tested before centre, and anything else starts at the left edge.
    if (alignment & Qt::AlignRight)
        return box.right() - width;
    if (alignment & Qt::AlignHCenter)
        return box.center().x() - width / 2;
    return box.left();
}

// The box of a text element; one that sizes itself keeps its aligned edge.
QRectF textBox(const Element& e, qreal textWidth, qreal bandWidth)
{
    QRectF box = e.rect();
    if (e.alignToBand()) {
        // Moving the left edge of a QRectF also changes its width, so the width has to be set
        // second.
        box.setLeft(0);
        box.setWidth(bandWidth);
    }
    if (!e.autoSize())
        return box;
    // A right-aligned box from 100 to 200 with a text 30 wide becomes 170 to 200: the right edge
    // stays and the left one moves.
    const qreal x = textStart(box, e.alignment(), textWidth);
    box.setLeft(x);
    box.setWidth(textWidth);
    return box;
}

class PagePainter {
public:
    PagePainter(QPainter& painter, const Document& document) : p_(painter), doc_(document)
    {
        // Report fonts are given in points at 96 to the inch, the unit of the page coordinates;
        // a device of another resolution would otherwise scale them twice.
        const int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
        // At 1200 dpi the factor is 96 / 1200 = 0.08, so a 10 point font is set to 0.8 points.
        // Both come to 13.33 units, the first at 96 dpi and the second at 1200, which matches the
        // page coordinates.
        fontScale_ = kPixelsPerInch / (dpi > 0 ? dpi : 96);
        for (std::size_t b = 0; b < document.styles.size(); ++b) {
            for (const auto& style : document.styles[b]) {
                QFont f = style.font;
                f.setPointSizeF(f.pointSizeF() * fontScale_);
                fonts_[b].push_back(f);
            }
        }
    }

    void paint(const Page& page)
    {
        for (const auto& placed : page.bands)
            paintBand(placed);
    }

private:
    void paintBand(const PlacedBand& placed)
    {
        const Band& band = *placed.band;
        const BandInstance& instance = *placed.instance;
        const auto& styles = doc_.stylesOf(band);
        const auto& fonts = fonts_[static_cast<std::size_t>(band.kind())];

        p_.save();
        // Puts the band's position placed.from at placed.top on the page. For a part from 784 with
        // its top at 140, what lies at 784 in the band is drawn at 140.
        p_.translate(doc_.leftMargin, placed.top - placed.from);
        // Pages are white: painting white again would only cost time (a PDF keeps every fill).
        paper_ = (band.color().isValid() && band.color().alpha() == 255) ? band.color() : QColor(Qt::white);
        // A band colour that is invalid or partly transparent counts as white above, so such a
        // band gets no fill.
        if (paper_ != QColor(Qt::white))
            p_.fillRect(QRectF(0, placed.from, band.width(), placed.to - placed.from), band.color());
        p_.setPen(QPen(Qt::black, 1));
        // The frame lines belong to the whole band: a split leaves no line at the cut.
        if (band.frameTop() && placed.firstPart())
            p_.drawLine(QPointF(0, 0), QPointF(band.width(), 0));
        if (band.frameBottom() && placed.lastPart())
            p_.drawLine(QPointF(0, instance.height), QPointF(band.width(), instance.height));

        for (std::size_t i = 0; i < band.elements().size() && i < instance.elements.size(); ++i) {
            const ElementContent& content = instance.elements[i];
            if (!content.visible)
                continue;
            const Element& e = *band.elements()[i];
            switch (e.kind()) {
            // A text block may run over several parts and picks its lines itself; the other kinds
            // print whole in a single part.
            case Element::Kind::TextBlock:
                paintTextBlock(static_cast<const TextBlock&>(e), content, styles[i], fonts[i], placed);
                break;
            case Element::Kind::Image:
                if (inPart(e.top(), placed))
                    paintImage(static_cast<const Image&>(e), content);
                break;
            case Element::Kind::Shape:
                if (inPart(e.top(), placed))
                    paintShape(static_cast<const Shape&>(e));
                break;
            default:
                if (inPart(e.top(), placed))
                    paintText(e, content, styles[i], fonts[i], band.width());
                break;
            }
        }
        p_.restore();
    }

    // An element prints in the part of a split band that holds its top.
    static bool inPart(qreal y, const PlacedBand& placed)
    {
        // The start is included and the end is not, so with parts 0 to 784 and 784 to 2000 an
        // element at 784 prints only in the second. The first and last parts also take elements
        // whose top lies outside the band, which would otherwise vanish.
        return (y >= placed.from || placed.firstPart()) && (y < placed.to || placed.lastPart());
    }

    // An element's background shows only where it differs from what lies under it.
    bool opaque(const Element& e) const { return !e.transparent() && e.background() != paper_; }

    void paintText(const Element& e, const ElementContent& c, const ElementStyle& style, const QFont& font,
                   qreal bandWidth)
    {
        const QRectF box = textBox(e, c.textWidth, bandWidth);
        if (opaque(e))
            p_.fillRect(box, e.background());
        // Tested after the fill, so an empty fixed-size element still shows its background.
        if (c.text.isEmpty())
            return;
        p_.setFont(font);
        p_.setPen(e.color());
        // drawText() expects the baseline, hence the ascent. In a box that sized itself, each
        // alignment leads to the same left edge.
        const QPointF origin(textStart(box, e.alignment(), c.textWidth), box.top() + style.ascent);
        // Text wider than a fixed-size element is cut at its edges, as a column must not run
        // into the next one.
        if (!e.autoSize() && c.textWidth > box.width() + 0.01) {
            // A right-aligned text 70 wide in a box from 100 to 150 starts at 80, so its first 20
            // are cut. The clip is at least one line high, so a low box does not trim the letters,
            // and restoring lifts it for the next element.
            p_.save();
            p_.setClipRect(QRectF(box.left(), box.top(), box.width(), std::max(box.height(), style.lineSpacing)));
            p_.drawText(origin, c.text);
            p_.restore();
            return;
        }
        p_.drawText(origin, c.text);
    }

    void paintTextBlock(const TextBlock& e, const ElementContent& c, const ElementStyle& style, const QFont& font,
                        const PlacedBand& placed)
    {
        const qreal spacing = style.lineSpacing;
        const qreal textHeight = static_cast<qreal>(c.lines.size()) * spacing;
        if (opaque(e)) {
            // The fill is limited to the part on this page. A block that grew to 2000 fills only
            // 784 to 1568 in a part with those limits.
            const qreal top = std::max(e.top(), placed.from);
            const qreal bottom = std::min(e.top() + std::max(e.height(), e.grows() ? textHeight : 0.0), placed.to);
            if (bottom > top)
                p_.fillRect(QRectF(e.left(), top, e.width(), bottom - top), e.background());
        }
        p_.setFont(font);
        p_.setPen(e.color());
        for (qsizetype k = 0; k < c.lines.size(); ++k) {
            const qreal lineTop = e.top() + static_cast<qreal>(k) * spacing;
            // A block that does not grow shows the lines that fit its box (at least the first).
            if (!e.grows() && k > 0 && lineTop + spacing > e.top() + e.height() + 0.01)
                break;
            // When the layout moves a cut to the top of a line it forms the same sum as lineTop,
            // so that line goes to the later part and is not drawn twice.
            if (!inPart(lineTop, placed))
                continue;
            // Lines are aligned one by one, each with its own width.
            const qreal x = textStart(e.rect(), e.alignment(), c.lineWidths[static_cast<std::size_t>(k)]);
            p_.drawText(QPointF(x, lineTop + style.ascent), c.lines[k]);
        }
    }

    void paintImage(const Image& e, const ElementContent& c)
    {
        const QRectF box = e.rect();
        if (opaque(e))
            p_.fillRect(box, e.background());
        if (c.image.isNull())
            return;
        if (e.stretch()) {
            p_.drawImage(box, c.image);
            return;
        }
        // Unstretched, one image pixel takes one report pixel. The clip below cuts off what goes
        // beyond the box, on all sides alike when the image is centred.
        QRectF target(box.topLeft(), QSizeF(c.image.size()));
        if (e.center())
            target.moveCenter(box.center());
        p_.save();
        p_.setClipRect(box);
        p_.drawImage(target, c.image);
        p_.restore();
    }

    void paintShape(const Shape& e)
    {
        const QRectF box = e.rect();
        // The pen is not put back here: text sets its own before drawing, and the end of the band
        // restores the painter.
        p_.setPen(QPen(e.color(), e.penWidth()));
        switch (e.form()) {
        case Shape::Form::HorizontalLine:
            // Lines run through the middle of the box: with a top of 10 and a height of 8, at 14.
            p_.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
            break;
        case Shape::Form::VerticalLine:
            p_.drawLine(QPointF(box.center().x(), box.top()), QPointF(box.center().x(), box.bottom()));
            break;
        case Shape::Form::Rectangle:
            p_.setBrush(e.transparent() ? QBrush(Qt::NoBrush) : QBrush(e.background()));
            p_.drawRect(box);
            p_.setBrush(Qt::NoBrush);
            break;
        }
    }

    QPainter& p_;
    const Document& doc_;
    qreal fontScale_ = 1;
    QColor paper_ = Qt::white; // under the band being painted
    // Scaled copies of the document's fonts, with the same indexes as its styles.
    std::array<std::vector<QFont>, 4> fonts_;
};

} // namespace

void paintPage(QPainter& painter, const Document& document, std::size_t pageIndex)
{
    if (pageIndex >= document.pages.size())
        return;
    // A new painter object for each page, so the font scale follows the device's current
    // resolution.
    PagePainter(painter, document).paint(document.pages[pageIndex]);
}

} // namespace report
