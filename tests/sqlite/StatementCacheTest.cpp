// The per-text caches of translations and prepared statements stay within their bounds in a
// long session of many distinct texts, keep what is used again, and never take a statement
// from under an open dataset.

#include "SqliteFixture.h"

#include "sqlite/Session.h"
#include "sqlite/SqliteConnection.h"

using namespace sqlitetest;
using sqlite::Session;

namespace {

class StatementCache : public SqliteTest {
protected:
    Session& session() const { return dynamic_cast<sqlite::SqliteConnection&>(*conn).session(); }

    // A text no other call of the test uses.
    static QString distinct(int i) { return QStringLiteral("SELECT %1 AS N FROM DUAL").arg(i); }

    static constexpr int kTexts = 3 * Session::kMaxTranslations;
};

TEST_F(StatementCache, ManyDistinctTextsKeepBothCachesAtTheirBounds)
{
    for (int i = 0; i < kTexts; ++i)
        ASSERT_EQ(rows(distinct(i)).size(), 1u);
    const Session::CacheStats stats = session().cacheStats();
    EXPECT_EQ(stats.translations, Session::kMaxTranslations);
    EXPECT_EQ(stats.idleStatements, static_cast<int>(Session::kMaxIdleStatements));
    EXPECT_GT(stats.idleBytes, 0);
    EXPECT_LE(stats.idleBytes, Session::kMaxIdleBytes);
}

TEST_F(StatementCache, LongTextsAreBoundByTheirSize)
{
    // Each text is long enough that the character bound, not the count, limits the cache.
    const QString padding(Session::kMaxTranslationChars / 64, QLatin1Char(' '));
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(rows(distinct(i) + padding).size(), 1u);
    const Session::CacheStats stats = session().cacheStats();
    EXPECT_GT(stats.translations, 0);
    EXPECT_LT(stats.translations, 64);
}

TEST_F(StatementCache, ATextUsedAgainStaysAHitUnderPressure)
{
    const QString reused = QStringLiteral("SELECT CODIGO_EMPRESA FROM KORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :c");
    rows(reused, {{QStringLiteral("c"), 1}});
    const Session::CacheStats before = session().cacheStats();
    for (int i = 0; i < kTexts; ++i) {
        rows(distinct(i));
        if (i % 50 == 0)
            rows(reused, {{QStringLiteral("c"), i}});
    }
    const Session::CacheStats after = session().cacheStats();
    // Only the distinct texts were translated and prepared; the reused one never again.
    EXPECT_EQ(after.translated - before.translated, static_cast<quint64>(kTexts));
    EXPECT_EQ(after.prepared - before.prepared, static_cast<quint64>(kTexts));
}

TEST_F(StatementCache, AnOpenQuerySurvivesEvictionPressure)
{
    native("INSERT INTO KORVA_FIS__EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (71, 'A'), (72, 'B'), (73, 'C')");
    const QString text = QStringLiteral("SELECT CODIGO_EMPRESA FROM KORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA > 70 ORDER BY 1");
    auto open = conn->prepare(text);
    ASSERT_TRUE(open->step());
    EXPECT_EQ(open->value(0).toInteger(), 71);

    // Every other text, this one too on a second statement, comes and goes meanwhile.
    for (int i = 0; i < kTexts; ++i) {
        rows(distinct(i));
        if (i == 10) {
            EXPECT_EQ(rows(text).size(), 3u);
        }
    }

    ASSERT_TRUE(open->step());
    EXPECT_EQ(open->value(0).toInteger(), 72);
    ASSERT_TRUE(open->step());
    EXPECT_EQ(open->value(0).toInteger(), 73);
    EXPECT_FALSE(open->step());
    open->reset();
    ASSERT_TRUE(open->step());
    EXPECT_EQ(open->value(0).toInteger(), 71);
}

TEST_F(StatementCache, LargeStatementsAreBoundByTheirMemory)
{
    // Statements of many columns, each large enough that the memory bound, not the count,
    // limits the idle statements.
    QStringList columns;
    for (int c = 0; c < 1000; ++c)
        columns << QStringLiteral("NVL(N, %1) AS C%1").arg(c);
    const QString wide = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "))
                         + QStringLiteral(" FROM (SELECT %1 AS N FROM DUAL)");
    const int texts = 70;
    for (int i = 0; i < texts; ++i)
        ASSERT_EQ(rows(wide.arg(i)).size(), 1u);
    const Session::CacheStats stats = session().cacheStats();
    EXPECT_LT(stats.idleStatements, texts);
    EXPECT_GT(stats.idleStatements, 0);
    EXPECT_LE(stats.idleBytes, Session::kMaxIdleBytes);
}

} // namespace
