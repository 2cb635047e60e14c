/*
 * Shows one page as a white sheet with a shadow on a dark background. The setters store the page
 * index or scale and request a repaint; paintEvent then places the sheet with pageRect and gives
 * paintPage a painter already moved and scaled into report pixels. The document is held by
 * reference and must outlive the widget.
 */
#include "PageView.h"

#include "PagePainter.h"

#include <QPainter>

namespace report {

PageView::PageView(const Document& document, QWidget* parent) : QWidget(parent), document_(document)
{
    setObjectName(QStringLiteral("PageView"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Dark);
}

void PageView::setPage(int index)
{
    page_ = index;
    update();
}

void PageView::setScale(qreal scale)
{
    scale_ = scale;
    update();
}

void PageView::setFitWholePage(bool fit)
{
    fit_ = fit;
    if (fit_)
        this->fit();
}

void PageView::fit()
{
    const QSizeF room = QSizeF(size()) - QSizeF(2 * kPadding, 2 * kPadding);
    const QSizeF page = document_.pageSize;
    // The tighter side wins: room of 770 by 1000 for a page of 794 by 1123 gives min(0.97, 0.89) =
    // 0.89. The floor keeps the scale positive when the widget is smaller than its padding.
    setScale(std::max<qreal>(0.05, std::min(room.width() / page.width(), room.height() / page.height())));
}

QSize PageView::pageSizeHint() const
{
    return (document_.pageSize * scale_).toSize() + QSize(2 * kPadding, 2 * kPadding);
}

void PageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (fit_)
        fit();
}

QRectF PageView::pageRect() const
{
    const QSizeF size = document_.pageSize * scale_;
    // A page wider than the widget starts at the padding instead of a negative x.
    const qreal x = std::max<qreal>(kPadding, (width() - size.width()) / 2);
    const qreal y = std::max<qreal>(kPadding, (height() - size.height()) / 2);
    return QRectF(QPointF(x, y), size);
}

void PageView::paintEvent(QPaintEvent*)
{
    if (page_ < 0 || static_cast<std::size_t>(page_) >= document_.pages.size())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF page = pageRect();
    painter.fillRect(page.translated(3, 3), QColor(0, 0, 0, 90));
    painter.fillRect(page, Qt::white);
    // Set before the translation, because pageRect is in widget coordinates.
    painter.setClipRect(page);
    painter.translate(page.topLeft());
    painter.scale(scale_, scale_);
    paintPage(painter, document_, static_cast<std::size_t>(page_));
}

} // namespace report
