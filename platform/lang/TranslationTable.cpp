/*
 * Keeps a window's texts per language and writes the captions and hints into its components. Those
 * are stored as entries, applied when added and again on each languageChanged signal. Named
 * strings are only looked up on request, so a caller showing one must ask again after a change.
 */
#include "TranslationTable.h"

#include "Dispatcher.h"

#include <ui/Captions.h>
#include <ui/Control.h>
#include <ui/Form.h>

namespace lang {

TranslationTable::TranslationTable(const QString& name, QObject* window, Dispatcher* dispatcher)
    : QObject(window)
    , window_(window)
    , dispatcher_(dispatcher)
{
    ui::registerComponent(this, name, QStringLiteral("TTranslationTable"));
    if (dispatcher)
        connect(dispatcher, &Dispatcher::languageChanged, this, &TranslationTable::translate);
}

void TranslationTable::addCaption(const QString& component, const QStringList& texts)
{
    entries_.push_back({component, false, texts});
    apply(entries_.back());
}

void TranslationTable::addHint(const QString& component, const QStringList& texts)
{
    entries_.push_back({component, true, texts});
    apply(entries_.back());
}

void TranslationTable::addString(const QString& id, const QStringList& texts)
{
    // Upper-casing here and in string() makes ids case-insensitive; adding an id again replaces
    // its texts.
    strings_.insert(id.toUpper(), texts);
}

int TranslationTable::activeLanguage() const
{
    return dispatcher_ ? dispatcher_->activeLanguage() : 1;
}

QString TranslationTable::pick(const QStringList& texts) const
{
    // value() gives an empty text for a missing index: with two texts and language 3, value(2) is
    // empty and the first text is used.
    const QString text = texts.value(activeLanguage() - 1);
    return text.isEmpty() ? texts.value(0) : text;
}

QString TranslationTable::string(const QString& id) const
{
    const auto it = strings_.constFind(id.toUpper());
    return it == strings_.constEnd() ? QString() : pick(*it);
}

QObject* TranslationTable::find(const QString& component) const
{
    if (!window_)
        return nullptr;
    if (window_->objectName().compare(component, Qt::CaseInsensitive) == 0)
        return window_;
    // A form's own lookup goes first; the fallback searches the child objects by exact,
    // case-sensitive name.
    if (auto* form = qobject_cast<ui::Form*>(window_.data()))
        if (QObject* c = form->findComponent(component))
            return c;
    return window_->findChild<QObject*>(component);
}

void TranslationTable::apply(const Entry& e)
{
    QObject* target = find(e.component);
    if (!target)
        return;
    if (e.hint)
        ui::setHint(target, pick(e.texts));
    else
        ui::setCaption(target, pick(e.texts));
}

void TranslationTable::translate()
{
    for (const Entry& e : entries_)
        apply(e);
}

} // namespace lang
