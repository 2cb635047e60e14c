#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

#include <optional>

namespace report {

// A printable element of a band. Geometry is in report pixels (96 to the inch) from the band's
// top-left corner. Defaults follow the habits report layouts were designed with: text elements
// size themselves to their text and paint a white background unless made transparent.
class Element {
public:
    enum class Kind { Label, DataField, SystemData, TextBlock, Image, Shape };

    Element(Kind kind, QString name);
    virtual ~Element() = default;
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    Kind kind() const { return kind_; }
    const QString& name() const { return name_; }
    bool isText() const;

    qreal left() const { return rect_.left(); }
    qreal top() const { return rect_.top(); }
    qreal width() const { return rect_.width(); }
    qreal height() const { return rect_.height(); }
    qreal right() const { return rect_.right(); }
    QRectF rect() const { return rect_; }
    void setLeft(qreal left) { rect_.moveLeft(left); }
    void setTop(qreal top) { rect_.moveTop(top); }
    void setWidth(qreal width) { rect_.setWidth(width); }
    void setHeight(qreal height) { rect_.setHeight(height); }
    void setGeometry(qreal left, qreal top, qreal width, qreal height) { rect_ = QRectF(left, top, width, height); }

    // Horizontal alignment of the text within the element: left, right or centred.
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment alignment) { alignment_ = alignment & Qt::AlignHorizontal_Mask; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // Text elements: the width follows the text (the aligned edge stays where it is);
    // without it, text longer than the element is cut at the element's edges.
    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool autoSize) { autoSize_ = autoSize; }
    bool transparent() const { return transparent_; }
    void setTransparent(bool transparent) { transparent_ = transparent; }
    // Text elements: the element spans the whole band, so its alignment puts the text against
    // the band's left or right edge (or centres it) whatever the band's width; left and width
    // are then ignored. A page turned to landscape keeps such texts at its edges.
    bool alignToBand() const { return alignToBand_; }
    void setAlignToBand(bool on) { alignToBand_ = on; }

    QColor color() const { return color_; }
    void setColor(const QColor& color) { color_ = color; }
    QColor background() const { return background_; }
    void setBackground(const QColor& background) { background_ = background; }

    // Font settings left unset follow the report's font.
    void setFontFamily(const QString& family) { family_ = family; }
    void setFontSize(qreal points) { points_ = points; }
    void setBold(bool bold) { bold_ = bold; }
    void setItalic(bool italic) { italic_ = italic; }
    QFont font(const QFont& reportFont) const;

private:
    Kind kind_;
    QString name_;
    QRectF rect_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    bool enabled_ = true;
    bool autoSize_ = false;
    bool transparent_ = false;
    bool alignToBand_ = false;
    QColor color_ = Qt::black;
    QColor background_ = Qt::white;
    std::optional<QString> family_;
    std::optional<qreal> points_;
    std::optional<bool> bold_;
    std::optional<bool> italic_;
};

// Fixed text.
class Label : public Element {
public:
    Label(QString name, QString caption);
    const QString& caption() const { return caption_; }
    void setCaption(const QString& caption) { caption_ = caption; }

private:
    QString caption_;
};

// The current row's display text of one field of the report's rows.
class DataField : public Element {
public:
    DataField(QString name, QString field);
    const QString& field() const { return field_; }
    void setField(const QString& field) { field_ = field; }

private:
    QString field_;
};

// Data the report itself knows, after an optional fixed text.
class SystemData : public Element {
public:
    enum class Data { Date, Time, DateTime, PageNumber, ReportTitle };
    SystemData(QString name, Data data);
    Data data() const { return data_; }
    void setData(Data data) { data_ = data; }
    const QString& text() const { return text_; }
    void setText(const QString& text) { text_ = text; }

private:
    Data data_;
    QString text_;
};

// Word-wrapped text, fixed or from a field, that grows downwards to show all of it; the band
// grows with it and may continue on the next page.
class TextBlock : public Element {
public:
    explicit TextBlock(QString name);
    const QString& text() const { return text_; }
    void setText(const QString& text) { text_ = text; }
    // A field name makes the block show the current row's value instead of its text.
    const QString& field() const { return field_; }
    void setField(const QString& field) { field_ = field; }
    bool grows() const { return grows_; }
    void setGrows(bool grows) { grows_ = grows; }

private:
    QString text_;
    QString field_;
    bool grows_ = true;
};

class Image : public Element {
public:
    explicit Image(QString name);
    const QImage& image() const { return image_; }
    void setImage(const QImage& image) { image_ = image; }
    // Stretched fills the element's box; otherwise the image keeps its size at 96 to the inch,
    // from the top-left corner or centred, and is cut at the box.
    bool stretch() const { return stretch_; }
    void setStretch(bool stretch) { stretch_ = stretch; }
    bool center() const { return center_; }
    void setCenter(bool center) { center_ = center; }

private:
    QImage image_;
    bool stretch_ = false;
    bool center_ = false;
};

class Shape : public Element {
public:
    // A line is drawn across the middle of the element's box.
    enum class Form { HorizontalLine, VerticalLine, Rectangle };
    Shape(QString name, Form form);
    Form form() const { return form_; }
    void setForm(Form form) { form_ = form; }
    qreal penWidth() const { return penWidth_; }
    void setPenWidth(qreal width) { penWidth_ = width; }

private:
    Form form_;
    qreal penWidth_ = 1.0;
};

} // namespace report
