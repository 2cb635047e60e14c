/*
 * Holds the window layer's process-wide state behind one lazily built object: a hidden owner
 * window, date settings and number separators. The date pattern is kept twice, as the caller wrote
 * it and as Qt needs it, and setShortDateFormat() sets both together. formatDate() and parseDate()
 * use the Qt form. The hidden window is built on first request and can be destroyed and requested
 * again.
 */
#include "Application.h"

#include "Form.h"

#include <QApplication>
#include <QCoreApplication>

namespace ui {

namespace {

// "dd/mm/yyyy" (m is the month) to Qt's "dd/MM/yyyy".
QString toQtDateFormat(const QString& format)
{
    QString out;
    for (const QChar c : format) {
        // In Qt patterns a lower-case m means minutes, so dd/mm/yyyy has to become dd/MM/yyyy.
        if (c == QLatin1Char('m') || c == QLatin1Char('M'))
            out += QLatin1Char('M');
        else if (c == QLatin1Char('D'))
            out += QLatin1Char('d');
        else if (c == QLatin1Char('Y'))
            out += QLatin1Char('y');
        else
            out += c;
    }
    return out;
}

} // namespace

Application& Application::instance()
{
    static Application app;
    return app;
}

Application::Application()
{
    setShortDateFormat(QStringLiteral("dd/mm/yyyy"));
}

QWidget* Application::mainWindow()
{
    if (!mainWindow_) {
        auto* w = new QWidget(nullptr, Qt::Window);
        w->setObjectName(QStringLiteral("Application"));
        w->setAttribute(Qt::WA_DontShowOnScreen);
        mainWindow_ = w;
    }
    return mainWindow_;
}

void Application::destroyMainWindow()
{
    if (!mainWindow_)
        return;
    // Shared windows are freed in creation order, each running its destroy handler.
    const auto children = mainWindow_->children();
    // The loop walks a copy of the child list, since freeing a form may change the window's own
    // list.
    for (QObject* child : children) {
        if (auto* form = qobject_cast<Form*>(child))
            form->free();
    }
    // Deleting the window also empties the QPointer, so a later mainWindow() builds a new one.
    delete mainWindow_.data();
}

QString Application::title() const
{
    if (!title_.isEmpty())
        return title_;
    return QCoreApplication::applicationName();
}

void Application::setShortDateFormat(const QString& format)
{
    shortDateFormat_ = format;
    qtDateFormat_ = toQtDateFormat(format);
}

QString Application::formatDate(const QDate& date) const
{
    if (!date.isValid())
        return {};
    return date.toString(qtDateFormat_);
}

QDate Application::parseDate(const QString& text) const
{
    return QDate::fromString(text.trimmed(), qtDateFormat_);
}

void Application::setNumberSeparators(QChar decimal, QChar thousand)
{
    decimalSeparator_ = decimal;
    thousandSeparator_ = thousand;
}

void Application::processMessages()
{
    QCoreApplication::processEvents();
}

} // namespace ui
