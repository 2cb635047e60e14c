#pragma once

#include "Layout.h"

#include <QWidget>

namespace report {

// Shows one page of a document at a given scale, centred on a grey desk.
class PageView : public QWidget {
    Q_OBJECT
public:
    PageView(const Document& document, QWidget* parent = nullptr);

    int page() const { return page_; }
    void setPage(int index);
    // Widget pixels per report pixel.
    qreal scale() const { return scale_; }
    void setScale(qreal scale);
    // Keeps the whole page in view: the scale follows the widget's size.
    bool fitsWholePage() const { return fit_; }
    void setFitWholePage(bool fit);
    // The size that shows the page at the current scale.
    QSize pageSizeHint() const;
    // Where the page is drawn, in widget coordinates.
    QRectF pageRect() const;

    // Room kept around the page.
    static constexpr int kPadding = 12;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const Document& document_;
    int page_ = 0;
    void fit();

    qreal scale_ = 1;
    bool fit_ = false;
};

} // namespace report
