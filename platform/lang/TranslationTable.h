#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <vector>

namespace lang {

class Dispatcher;

// The translations of one window: captions and hints of its components and named strings
// ("IDS_0", ...), one text per language in the dispatcher's order. An empty text means that
// the table gives none for that language: the Portuguese text is used then, for captions and
// hints as for named strings. Components the table does not list keep their texts.
//
// The table is a component of its window (a child of it) and follows the dispatcher: each text
// added applies the active language at once, and every change of language translates again.
// Create the table after the components it names.
class TranslationTable : public QObject {
    Q_OBJECT
public:
    TranslationTable(const QString& name, QObject* window, Dispatcher* dispatcher);

    // `component` is a component name of the window, or the window's own name for its caption.
    void addCaption(const QString& component, const QStringList& texts);
    void addHint(const QString& component, const QStringList& texts);
    void addString(const QString& id, const QStringList& texts);

    // A named string in the active language (Portuguese when that language has no text);
    // "" for an unknown name.
    QString string(const QString& id) const;
    int activeLanguage() const;

    // Applies the active language to the window's components.
    void translate();

private:
    struct Entry {
        QString component;
        bool hint;
        QStringList texts;
    };
    QString pick(const QStringList& texts) const;
    void apply(const Entry& entry);
    QObject* find(const QString& component) const;

    QPointer<QObject> window_;
    QPointer<Dispatcher> dispatcher_;
    std::vector<Entry> entries_;
    QHash<QString, QStringList> strings_;
};

} // namespace lang
