#include "Element.h"

namespace report {

namespace {
// Height of a line of 10-point text in the layouts' designs.
constexpr qreal kTextHeight = 17.0;
} // namespace

Element::Element(Kind kind, QString name) : kind_(kind), name_(std::move(name))
{
    const bool text = isText();
    rect_ = QRectF(0, 0, text ? 0 : 65, text ? kTextHeight : 65);
    autoSize_ = text && kind != Kind::TextBlock;
}

bool Element::isText() const
{
    return kind_ == Kind::Label || kind_ == Kind::DataField || kind_ == Kind::SystemData || kind_ == Kind::TextBlock;
}

QFont Element::font(const QFont& reportFont) const
{
    QFont f = reportFont;
    if (family_)
        f.setFamily(*family_);
    if (points_)
        f.setPointSizeF(*points_);
    if (bold_)
        f.setBold(*bold_);
    if (italic_)
        f.setItalic(*italic_);
    // Unhinted outlines measure the same on the screen, the printer and in a PDF, so a layout
    // made once holds on every device.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

Label::Label(QString name, QString caption) : Element(Kind::Label, std::move(name)), caption_(std::move(caption)) {}

DataField::DataField(QString name, QString field) : Element(Kind::DataField, std::move(name)), field_(std::move(field)) {}

SystemData::SystemData(QString name, Data data) : Element(Kind::SystemData, std::move(name)), data_(data) {}

TextBlock::TextBlock(QString name) : Element(Kind::TextBlock, std::move(name)) {}

Image::Image(QString name) : Element(Kind::Image, std::move(name)) {}

Shape::Shape(QString name, Form form) : Element(Kind::Shape, std::move(name)), form_(form) {}

} // namespace report
