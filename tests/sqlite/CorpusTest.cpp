#include "SqliteFixture.h"
#include "StatementCorpus.h"

using namespace sqlitetest;

namespace {

class Corpus : public SqliteTest {};

// Every statement text of the program translates and prepares; queries also run (with null
// parameters) so that a function the translation calls cannot fail only at run time.
TEST_F(Corpus, EveryProgramStatementTranslatesAndPrepares)
{
    const QStringList entries = statementCorpus();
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
