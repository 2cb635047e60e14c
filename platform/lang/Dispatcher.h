#pragma once

#include <QObject>
#include <QStringList>

namespace lang {

// The language dispatcher: the languages the windows are translated into ("Portuguese",
// "Spanish", "English") and the active one, numbered from 1. Every translation table bound
// to it follows a change at once, in windows open now or created later.
class Dispatcher : public QObject {
    Q_OBJECT
public:
    explicit Dispatcher(QObject* parent = nullptr);

    const QStringList& languages() const { return languages_; }
    int activeLanguage() const { return active_; }
    // A number outside 1..count gives the first language (Portuguese).
    void setActiveLanguage(int language);

    // The number conventions of the language for what the window layer writes (CSV files).
    static void applyNumberConventions(int language);

signals:
    void languageChanged(int language);

private:
    QStringList languages_;
    int active_ = 1;
};

} // namespace lang
