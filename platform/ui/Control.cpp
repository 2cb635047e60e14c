/*
 * Ties controls to the form that owns them, and finds that form or control again from an object
 * inside it. Registration stores the name and class on the component and then looks for a form up
 * the parent chain. The parent must therefore be set beforehand, or no form learns of the
 * component.
 */
#include "Control.h"

#include "Form.h"

namespace ui {

namespace {
constexpr const char* classProperty = "componentClass";
}

Control::Control(QWidget* self, const QString& name, const QString& className)
    : self_(self)
{
    registerComponent(self, name, className);
}

void Control::leave()
{
    if (onExit)
        onExit(self_);
}

void Control::enter()
{
    if (beforeEnter)
        beforeEnter();
    // Not reached when beforeEnter throws, so the enter event runs only after the container has
    // acted.
    if (onEnter)
        onEnter(self_);
}

Form* formOf(const QObject* object)
{
    for (const QObject* o = object; o; o = o->parent()) {
        if (auto* f = qobject_cast<Form*>(const_cast<QObject*>(o)))
            return f;
        // A top-level widget that is no form (a popup) ends the search.
        if (o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow())
            return nullptr;
    }
    return nullptr;
}

Form* registerComponent(QObject* component, const QString& name, const QString& className)
{
    component->setObjectName(name);
    component->setProperty(classProperty, className);
    // The search starts at the parent, so a component that is itself a form is not registered with
    // itself.
    Form* form = formOf(component->parent());
    if (form)
        form->registerComponent(component, className);
    return form;
}

QString componentClass(const QObject* component)
{
    return component ? component->property(classProperty).toString() : QString();
}

Control* controlOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        // Control is no QObject, so qobject_cast cannot find it.
        if (auto* c = dynamic_cast<Control*>(w))
            return c;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

} // namespace ui
