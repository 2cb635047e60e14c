#include "Dispatcher.h"

namespace lang {

Dispatcher::Dispatcher(QObject* parent)
    : QObject(parent)
    , languages_{QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")}
{
}

void Dispatcher::setActiveLanguage(int language)
{
    if (language < 1 || language > languages_.size())
        language = 1;
    if (language == active_)
        return;
    active_ = language;
    emit languageChanged(language);
}

} // namespace lang
