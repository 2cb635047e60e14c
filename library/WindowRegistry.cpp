/*
 * Keeps window factories registered by other code and calls them when a window is wanted.
 * Registration must come before the matching create call: the browser and the report go through
 * make, which throws on an empty slot, while createSharedWindow returns null for an unknown name.
 */
#include "WindowRegistry.h"

#include <data/DatabaseError.h>

#include <QHash>

namespace library::windows {

namespace {

struct Registry {
    Factory browser;
    Factory report;
    QHash<QString, Factory> shared;
};

Registry& registry()
{
    // Built on first use, so factories can be registered from a load hook.
    static Registry r;
    return r;
}

// `what` names the window for its user: the text reaches the error window.
ui::Form* make(const Factory& factory, QWidget* owner, const QString& what)
{
    if (!factory)
        throw data::DatabaseError(QStringLiteral("A janela %1 não está disponível nesta biblioteca.").arg(what));
    return factory(owner);
}

} // namespace

void setBrowserFactory(Factory factory)
{
    registry().browser = std::move(factory);
}

void setInconsistencyReportFactory(Factory factory)
{
    registry().report = std::move(factory);
}

void setSharedWindowFactory(const QString& formName, Factory factory)
{
    // Registering a name again replaces its earlier factory.
    registry().shared.insert(formName, std::move(factory));
}

ui::Form* createBrowser(QWidget* owner)
{
    return make(registry().browser, owner, QStringLiteral("de lançamentos contábeis"));
}

ui::Form* createInconsistencyReport(QWidget* owner)
{
    return make(registry().report, owner, QStringLiteral("de inconsistências da contabilização"));
}

ui::Form* createSharedWindow(const QString& formName, QWidget* owner)
{
    // value() yields an empty Factory for an unknown name and adds no entry to the hash.
    const Factory factory = registry().shared.value(formName);
    return factory ? factory(owner) : nullptr;
}

} // namespace library::windows
