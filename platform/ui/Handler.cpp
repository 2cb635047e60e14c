/*
 * Keeps exceptions from event handlers out of Qt's event loop. runHandler catches whatever the
 * code throws and passes it to handleException, which rethrows it to sort it by type.
 */
#include "Handler.h"

#include "Application.h"
#include "MessageBox.h"

#include <data/DatabaseError.h>

#include <stdexcept>

namespace ui {

namespace {

void showPlain(const QString& text) noexcept
{
    try {
        messageBox(text, MsgIcon::Error, MsgButtons::Ok);
    } catch (...) {
        // A failing message box has nowhere left to report to.
    }
}

QString textOf(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

void handleException(QObject* sender, std::exception_ptr error) noexcept
{
    try {
        // Rethrowing is the way to get at the type again; `error` must not be null.
        std::rethrow_exception(error);
    } catch (const data::Abort&) {
        return;
    } catch (const std::exception& e) {
        // A copy, so the handler stays alive even if it is replaced while it runs.
        const auto handler = Application::instance().exceptionHandler();
        if (!handler) {
            showPlain(textOf(e));
            return;
        }
        try {
            handler(sender, e);
        } catch (const data::Abort&) {
        } catch (const std::exception& inner) {
            // The handler itself failed: the original text still reaches the user.
            showPlain(textOf(e) + QLatin1Char('\n') + textOf(inner));
        } catch (...) {
            showPlain(textOf(e));
        }
    } catch (...) {
        // Anything not derived from std::exception is wrapped in one, so this call goes only one
        // level deep.
        handleException(sender, std::make_exception_ptr(std::runtime_error("Unknown error")));
    }
}

bool runHandler(QObject* sender, const std::function<void()>& code) noexcept
{
    try {
        code();
        return true;
    } catch (...) {
        handleException(sender, std::current_exception());
        return false;
    }
}

} // namespace ui
