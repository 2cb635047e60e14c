#include "SqliteFixture.h"

#include <QFile>
#include <QRegularExpression>

using namespace sqlitetest;

namespace {

QStringList corpus()
{
    QFile f(QStringLiteral(SQLITE_CORPUS_FILE));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList entries;
    QString current;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (line.trimmed() == QLatin1String("/")) {
            entries.append(current);
            current.clear();
        } else if (!line.startsWith(QLatin1String("-- ")) || !current.isEmpty()) {
            current += line + QLatin1Char('\n');
        }
    }
    if (!current.trimmed().isEmpty())
        entries.append(current);
    return entries;
}

class Corpus : public SqliteTest {};

// Every statement text of the program translates and prepares; queries also run (with null
// parameters) so that a function the translation calls cannot fail only at run time.
TEST_F(Corpus, EveryProgramStatementTranslatesAndPrepares)
{
    const QStringList entries = corpus();
    ASSERT_GE(entries.size(), 60) << "corpus file missing or cut short";
    for (const QString& text : entries) {
        try {
            auto st = conn->prepare(text);
            if (text.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive)) {
                while (st->step()) {
                }
            }
        } catch (const data::DatabaseError& e) {
            ADD_FAILURE() << e.what() << "\n--- in:\n" << text.toStdString();
        }
    }
}

} // namespace
