/*
 * Registers the SQL functions through which statements read and change the state of their session:
 * user, company, role, package variables and language settings. Each function receives the
 * connection's Session, so what one call stores, later calls on the same connection see. Functions
 * that read the server's own tables or the user's rights open an InternalScope first, which lets
 * their queries pass the role check. Those that views and triggers call are registered with
 * Use::Schema.
 */
#include "Functions.h"
#include "RolePassword.h"
#include "Sql.h"

#include "data/DatabaseError.h"

#include <QDateTime>

#include <memory>

namespace server::fn {

namespace {

// Must stay in lower case, because package_variable_set lowers the name it is given before looking
// it up, and must match the name in the item triggers of the schema.
const QString changedItemsFlag = QStringLiteral("korva_fis.pkg_lancamento_contabil.v_alteracao_item_lancamento");

// The package variables this server declares, with their initial values.
QMap<QString, data::Value> declaredVariables()
{
    // Being listed here is what declares a variable; package_variable_set refuses other names.
    return {{changedItemsFlag, data::Value(std::int64_t{0})}};
}

// Read anew at each sysdate call, so a changed setting counts from the next call on. A missing
// table, a missing row or NULL means no shift; text that is no whole number is an error. For
// example, " 3600 " puts the clock one hour ahead, while "1h" throws.
qint64 clockOffsetSeconds(sqlite3* db)
{
    InternalScope internal(db);
    sqlite3_stmt* raw = nullptr;
    // A database without the server's records keeps the machine's clock.
    if (sqlite3_prepare_v2(db, "SELECT value FROM server_setting WHERE name = 'clock_offset_seconds'", -1, &raw,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return 0;
    }
    // Finalizes the statement on each way out below, including the throw.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(raw, sqlite3_finalize);
    if (sqlite3_step(raw) != SQLITE_ROW || sqlite3_column_type(raw, 0) == SQLITE_NULL)
        return 0;
    const QString value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)));
    bool ok = false;
    const qint64 offset = value.trimmed().toLongLong(&ok);
    if (!ok)
        throw data::DatabaseError(QStringLiteral("invalid server setting clock_offset_seconds: %1").arg(value));
    return offset;
}

// 1 = denied, from the user's row of rights; no row gives NULL (nothing denied).
void deniedRight(Session& s, sqlite3_context* ctx, const char* column)
{
    InternalScope internal(s.db());
    // A column name cannot be bound as a parameter, so it is put into the text; the callers pass
    // fixed literals. The user name is bound.
    sql::Statement st(s.db(), QStringLiteral("SELECT %1 FROM KORVA__USUARIO_DIREITO WHERE USERNAME = ?")
                                  .arg(QLatin1String(column)));
    st.bind(1, s.user);
    resultNumber(ctx, st.step() ? st.optionalNumber(0) : std::nullopt);
}

void setRole(Session& s, sqlite3_context* ctx, sqlite3_value** argv)
{
    // Role names are compared without regard to case or outer spaces; the password is taken
    // exactly as given.
    const QString role = text(argv[0]).trimmed().toUpper();
    const QString password = text(argv[1]);
    InternalScope internal(s.db());
    sql::Statement st(s.db(), QStringLiteral("SELECT salt, iterations, hash FROM server_role WHERE upper(name) = ?"));
    st.bind(1, role);
    if (!st.step())
        throw data::DatabaseError(QStringLiteral("role %1 does not exist").arg(role));
    role::Record record;
    record.salt = QByteArray::fromHex(st.text(0).toLatin1());
    record.iterations = static_cast<int>(st.integer(1));
    record.hash = QByteArray::fromHex(st.text(2).toLatin1());
    // The password itself never goes into an error text.
    if (password.isEmpty() || !role::matches(record, password))
        throw data::DatabaseError(QStringLiteral("invalid password for role %1").arg(role));
    // Reached only after a match. A failed attempt throws before this line and leaves the flag as
    // it was, so a role enabled earlier stays enabled.
    s.roleEnabled = true;
    sqlite3_result_null(ctx);
}

} // namespace

void registerSessionFunctions(sqlite3* db, const std::shared_ptr<Session>& session)
{
    // Filled before the functions are defined, so that the first read finds the flag at 0 and the
    // first write finds it declared.
    session->packageVariables = declaredVariables();

    define(db, session, "user", 0, [](Session& s, sqlite3_context* ctx, int, sqlite3_value**) {
        resultText(ctx, s.user.isEmpty() ? QString() : s.user);
    }, Use::Schema); // the view of the permitted companies
    define(db, session, "sysdate", 0, [](Session& s, sqlite3_context* ctx, int, sqlite3_value**) {
        // The machine's local time, moved by the offset; a negative offset sets it back.
        const QDateTime now = QDateTime::currentDateTime().addSecs(clockOffsetSeconds(s.db()));
        resultText(ctx, now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    });
    define(db, session, "set_role", 2, [](Session& s, sqlite3_context* ctx, int, sqlite3_value** argv) {
        setRole(s, ctx, argv);
    });

    // Replaces the company the session was opened with; get_empresa returns the new one from then
    // on.
    define(db, session, "korva__pkg_korva__set_empresa", 1, [](Session& s, sqlite3_context* ctx, int, sqlite3_value** argv) {
        s.company = number(argv[0]);
        sqlite3_result_null(ctx);
    });
    define(db, session, "korva__pkg_korva__get_empresa", 0, [](Session& s, sqlite3_context* ctx, int, sqlite3_value**) {
        resultNumber(ctx, s.company);
    });
    define(db, session, "korva__pkg_korva__get_no_insert", 0, [](Session& s, sqlite3_context* ctx, int, sqlite3_value**) {
        deniedRight(s, ctx, "NO_INSERT");
    });
    define(db, session, "korva__pkg_korva__get_no_update", 0, [](Session& s, sqlite3_context* ctx, int, sqlite3_value**) {
        deniedRight(s, ctx, "NO_UPDATE");
    });
    define(db, session, "korva__pkg_korva__get_no_delete", 0, [](Session& s, sqlite3_context* ctx, int, sqlite3_value**) {
        deniedRight(s, ctx, "NO_DELETE");
    });
    // The ERP's session language and formats. The driver's TO_CHAR and TO_DATE always take
    // explicit formats, so these are kept as the session's record of them.
    define(db, session, "korva__set_nls_parameters", 0, [](Session& s, sqlite3_context* ctx, int, sqlite3_value**) {
        // Replaces the whole map, so repeated calls end in the same state.
        s.nls = {{QStringLiteral("NLS_LANGUAGE"), QStringLiteral("BRAZILIAN PORTUGUESE")},
                 {QStringLiteral("NLS_TERRITORY"), QStringLiteral("BRAZIL")},
                 {QStringLiteral("NLS_DATE_FORMAT"), QStringLiteral("DD/MM/YYYY")},
                 {QStringLiteral("NLS_NUMERIC_CHARACTERS"), QStringLiteral(",.")}};
        sqlite3_result_null(ctx);
    });

    define(db, session, "package_variable_set", 2, [](Session& s, sqlite3_context* ctx, int, sqlite3_value** argv) {
        const QString name = text(argv[0]).trimmed().toLower();
        if (!s.packageVariables.contains(name))
            throw data::DatabaseError(QStringLiteral("package variable %1 must be declared").arg(name));
        data::Value value;
        // The value keeps its SQLite type, so the integer 1 from the item triggers is read back as
        // a number. NULL and empty text are stored alike, as Oracle treats an empty string as
        // null.
        switch (sqlite3_value_type(argv[1])) {
        case SQLITE_INTEGER: value = data::Value(static_cast<std::int64_t>(sqlite3_value_int64(argv[1]))); break;
        case SQLITE_FLOAT: value = data::Value(sqlite3_value_double(argv[1])); break;
        case SQLITE_NULL: break;
        default: {
            const QString t = text(argv[1]);
            if (!t.isEmpty())
                value = data::Value(t);
        }
        }
        s.packageVariables[name] = value;
        sqlite3_result_null(ctx);
    }, Use::Schema); // the item triggers raise the changed-items flag
    // The read side of package_variable_set for the changed-items flag: 0 in a new session, 1 once
    // an item trigger has fired, until a statement sets it again. The flag belongs to the session,
    // not the database, so a rollback does not take it back.
    define(db, session, "korva_fis__pkg_lancamento_contabil__v_alteracao_item_lancamento", 0,
           [](Session& s, sqlite3_context* ctx, int, sqlite3_value**) {
               const data::Value v = s.packageVariables.value(changedItemsFlag);
               if (v.isNull())
                   sqlite3_result_null(ctx);
               else if (v.type() == data::FieldType::Text)
                   resultText(ctx, v.toText());
               else
                   resultNumber(ctx, v.toNumber());
           });
}

} // namespace server::fn
