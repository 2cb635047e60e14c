/*
 * Builds and searches the element list of one report band. The typed add functions construct an
 * element and pass it to place(), which positions it, moves ownership into elements_ and returns a
 * reference. That reference survives later additions, since the vector holds pointers, until the
 * element is removed or the band destroyed.
 */
#include "Band.h"

#include "Report.h"

#include <algorithm>

namespace report {

namespace {
constexpr qreal kElementGap = 10.0;
} // namespace

Band::Band(const Report& report, Kind kind, QString name) : report_(report), kind_(kind), name_(std::move(name)) {}

qreal Band::width() const
{
    return report_.bandWidth();
}

template <class T>
T& Band::place(std::unique_ptr<T> element)
{
    // Computed before the push, so the new element's own edge doesn't count: after a first Image
    // 65 wide, the next starts at 75.
    element->setLeft(elements_.empty() ? 0.0 : rightmostEdge() + kElementGap);
    element->setTop(0);
    T& placed = *element;
    elements_.push_back(std::move(element));
    return placed;
}

Label& Band::addLabel(const QString& name, const QString& caption)
{
    return place(std::make_unique<Label>(name, caption));
}

DataField& Band::addDataField(const QString& name, const QString& field)
{
    return place(std::make_unique<DataField>(name, field));
}

SystemData& Band::addSystemData(const QString& name, SystemData::Data data)
{
    return place(std::make_unique<SystemData>(name, data));
}

TextBlock& Band::addTextBlock(const QString& name)
{
    return place(std::make_unique<TextBlock>(name));
}

Image& Band::addImage(const QString& name)
{
    return place(std::make_unique<Image>(name));
}

Shape& Band::addShape(const QString& name, Shape::Form form)
{
    return place(std::make_unique<Shape>(name, form));
}

void Band::remove(const Element& element)
{
    // Matches by address, so an equally named element stays.
    std::erase_if(elements_, [&](const std::unique_ptr<Element>& e) { return e.get() == &element; });
}

Element* Band::find(const QString& name) const
{
    // Names may repeat; the earliest added match wins.
    for (const auto& e : elements_) {
        if (e->name().compare(name, Qt::CaseInsensitive) == 0)
            return e.get();
    }
    return nullptr;
}

qreal Band::rightmostEdge() const
{
    // Starting at 0 keeps the result from going negative; disabled elements count too.
    qreal edge = 0;
    for (const auto& e : elements_)
        edge = std::max(edge, e->right());
    return edge;
}

} // namespace report
