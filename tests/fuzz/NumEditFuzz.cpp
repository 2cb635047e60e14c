// libFuzzer entry for the numeric edit's key handling: each input byte is a key (digits, the
// separators, signs, letters, editing and moving keys, select-all and a paste of the next bytes).
// Whatever the keys, the text stays one that reads as a number with at most the edit's decimals:
// an optional minus, digits, one decimal separator; and its value is finite.

#include <NumEdit.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QRegularExpression>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void press(QWidget* w, int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(w, &event);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "numedit_fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
    if (size == 0)
        return 0;

    TNumEdit edit(QStringLiteral("NumEdit1"), nullptr);
    const int decimals = data[0] % 5;
    edit.setDecimals(decimals);
    const QRegularExpression number(QStringLiteral("^-?[0-9]*(,[0-9]{0,%1})?$").arg(decimals));
    for (std::size_t i = 1; i < size; ++i) {
        const std::uint8_t b = data[i];
        const int low = b % 16;
        switch ((b / 16) % 4) {
        case 0:
            if (low < 10)
                press(&edit, Qt::Key_0 + low, QString(QChar(u'0' + low)));
            else if (low == 10)
                press(&edit, Qt::Key_Comma, QStringLiteral(","));
            else if (low == 11)
                press(&edit, Qt::Key_Minus, QStringLiteral("-"));
            else
                press(&edit, (const int[]){Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Left, Qt::Key_Right}[low - 12], QString());
            break;
        case 1:
            press(&edit, (const int[]){Qt::Key_Home, Qt::Key_End, Qt::Key_Period, Qt::Key_Plus}[low % 4],
                  (const char* const[]){"", "", ".", "+"}[low % 4] ? QString::fromLatin1((const char* const[]){"", "", ".", "+"}[low % 4]) : QString());
            break;
        case 2:
            press(&edit, Qt::Key_A + low, QString(QChar(u'a' + low)));
            break;
        default:
            if (low < 8) {
                press(&edit, Qt::Key_A, QString(), Qt::ControlModifier);
            } else {
                // Pastes the next few bytes as they come.
                const std::size_t n = std::min<std::size_t>(low - 7, size - i - 1);
                QGuiApplication::clipboard()->setText(QString::fromLatin1(reinterpret_cast<const char*>(data + i + 1), static_cast<qsizetype>(n)));
                press(&edit, Qt::Key_V, QString(), Qt::ControlModifier);
                i += n;
            }
        }
        const QString text = edit.text();
        if (!number.match(text).hasMatch() || !std::isfinite(static_cast<double>(TNumEdit::parse(text)))) {
            std::fprintf(stderr, "the keys left the text \"%s\" (decimals %d)\n", text.toUtf8().constData(), decimals);
            std::abort();
        }
    }
    return 0;
}
