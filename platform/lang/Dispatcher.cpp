#include "Dispatcher.h"

#include <ui/GridExport.h>

namespace lang {

Dispatcher::Dispatcher(QObject* parent)
    : QObject(parent)
    , languages_{QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")}
{
    applyNumberConventions(active_);
}

void Dispatcher::setActiveLanguage(int language)
{
    if (language < 1 || language > languages_.size())
        language = 1;
    applyNumberConventions(language);
    if (language == active_)
        return;
    active_ = language;
    emit languageChanged(language);
}

void Dispatcher::applyNumberConventions(int language)
{
    // Where the comma is the decimal mark (Portuguese, Spanish) a CSV file separates its fields
    // with ';', as spreadsheets of those languages expect; in English with ','.
    const bool english = language == 3;
    ui::setCsvStyle({english ? QLatin1Char(',') : QLatin1Char(';'), english ? QLatin1Char('.') : QLatin1Char(',')});
}

} // namespace lang
