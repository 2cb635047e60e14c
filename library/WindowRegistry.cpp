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
    static Registry r;
    return r;
}

ui::Form* make(const Factory& factory, QWidget* owner, const char* what)
{
    if (!factory)
        throw data::DatabaseError(QStringLiteral("No %1 window is registered in this plug-in").arg(QLatin1String(what)));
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
    registry().shared.insert(formName, std::move(factory));
}

ui::Form* createBrowser(QWidget* owner)
{
    return make(registry().browser, owner, "journal browser");
}

ui::Form* createInconsistencyReport(QWidget* owner)
{
    return make(registry().report, owner, "inconsistency report");
}

ui::Form* createSharedWindow(const QString& formName, QWidget* owner)
{
    const Factory factory = registry().shared.value(formName);
    return factory ? factory(owner) : nullptr;
}

} // namespace library::windows
