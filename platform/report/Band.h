#pragma once

#include "Element.h"

#include <QColor>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace report {

class Report;

// A horizontal strip of a page as wide as the report's printable width. The page header and
// column header open every page, the detail prints once per row, the page footer closes
// every page at the bottom of the printable area.
class Band {
public:
    enum class Kind { PageHeader, ColumnHeader, Detail, PageFooter };

    Band(const Report& report, Kind kind, QString name);
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

    Kind kind() const { return kind_; }
    const QString& name() const { return name_; }
    void setName(const QString& name) { name_ = name; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    qreal height() const { return height_; }
    void setHeight(qreal height) { height_ = height; }
    // The report's printable width.
    qreal width() const;

    // Painted under the elements; an invalid colour paints nothing.
    QColor color() const { return color_; }
    void setColor(const QColor& color) { color_ = color; }
    // Lines along the band's top and bottom edges.
    bool frameTop() const { return frameTop_; }
    void setFrameTop(bool on) { frameTop_ = on; }
    bool frameBottom() const { return frameBottom_; }
    void setFrameBottom(bool on) { frameBottom_ = on; }

    // A new element goes 10 pixels to the right of the rightmost element already in the band
    // (at the band's left edge when it is the first), at the top; the caller moves it as needed.
    Label& addLabel(const QString& name, const QString& caption = QString());
    DataField& addDataField(const QString& name, const QString& field);
    SystemData& addSystemData(const QString& name, SystemData::Data data);
    TextBlock& addTextBlock(const QString& name);
    Image& addImage(const QString& name);
    Shape& addShape(const QString& name, Shape::Form form);
    // Deletes the element; references to it become invalid.
    void remove(const Element& element);

    const std::vector<std::unique_ptr<Element>>& elements() const { return elements_; }
    Element* find(const QString& name) const;
    // Right edge of the rightmost element, 0 when the band is empty.
    qreal rightmostEdge() const;

    // Runs each time an instance of the band is about to be laid out (for every row, for the
    // detail band); it may change texts, images and visibility of elements, not their fonts.
    std::function<void(Band&)> beforePrint;

private:
    template <class T>
    T& place(std::unique_ptr<T> element);

    const Report& report_;
    Kind kind_;
    QString name_;
    bool enabled_ = true;
    qreal height_ = 0;
    QColor color_;
    bool frameTop_ = false;
    bool frameBottom_ = false;
    std::vector<std::unique_ptr<Element>> elements_;
};

} // namespace report
