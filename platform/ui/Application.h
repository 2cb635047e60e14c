#pragma once

#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

namespace ui {

// The application object of the window layer: the exception handler slot, the hidden main
// window that owns the shared instances, and the process-wide date and number settings.
// One per process; it lives until the process ends.
class Application {
public:
    using ExceptionHandler = std::function<void(QObject* sender, const std::exception& error)>;

    static Application& instance();

    // The handler that receives every exception escaping an event handler (the silent abort
    // never reaches it). Empty: a plain message box shows the exception's text.
    void setExceptionHandler(ExceptionHandler handler) { handler_ = std::move(handler); }
    const ExceptionHandler& exceptionHandler() const { return handler_; }

    // Hidden main window, created on first use. Shared windows are created with it as owner,
    // so that destroying it frees them (their destroy handlers run, in creation order).
    QWidget* mainWindow();
    bool hasMainWindow() const { return !mainWindow_.isNull(); }
    void destroyMainWindow();

    // Title used as the caption of message boxes that name none.
    QString title() const;
    void setTitle(const QString& title) { title_ = title; }

    // Short date format in the day/month/year letters of the windows ("dd/mm/yyyy").
    QString shortDateFormat() const { return shortDateFormat_; }
    void setShortDateFormat(const QString& format);
    QString formatDate(const QDate& date) const;   // "" for an invalid date
    QDate parseDate(const QString& text) const;     // invalid when the text is no date

    // Number settings: Portuguese ("," decimal, "." thousands) whatever the machine's locale.
    QChar decimalSeparator() const { return decimalSeparator_; }
    QChar thousandSeparator() const { return thousandSeparator_; }
    void setNumberSeparators(QChar decimal, QChar thousand);

    // Lets pending window messages be processed (painting, posted events).
    static void processMessages();

private:
    Application();

    ExceptionHandler handler_;
    QPointer<QWidget> mainWindow_;
    QString title_;
    QString shortDateFormat_;
    QString qtDateFormat_;
    QChar decimalSeparator_{QLatin1Char(',')};
    QChar thousandSeparator_{QLatin1Char('.')};
};

} // namespace ui
