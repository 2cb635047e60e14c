/*
 * Gives the SQLite tests a ready database and the means to query it. For each test SetUp opens an
 * in-memory connection, creates the tables and registers SQL functions that stand in for server
 * objects. Those functions share one state object per connection, so a value set by one can be
 * read by another. Tests then send Oracle text through the driver or engine SQL straight to
 * SQLite, and compare results in a text form that includes the type.
 */
#include "SqliteFixture.h"

#include "sqlite/SqliteConnection.h"

#include <QStringList>

#include <sqlite3.h>

#include <map>
#include <string>

namespace sqlitetest {

// The type is part of the text, so integer 3 and text 3 differ: one gives int 3, the other '3'.
// Expected strings in the tests depend on this exact form.
std::string show(const data::Value& v)
{
    using data::FieldType;
    switch (v.type()) {
    case FieldType::Unknown: return "null";
    case FieldType::Integer: return "int " + v.toText().toStdString();
    // Seventeen significant digits tell any two different doubles apart, but they also show
    // rounding: 0.1 appears as 0.10000000000000001.
    case FieldType::Number: return "num " + QString::number(v.toNumber(), 'g', 17).toStdString();
    case FieldType::Text: return "'" + v.toText().toStdString() + "'";
    case FieldType::DateTime: return "date " + data::Value::isoText(v.toDateTime()).toStdString();
    case FieldType::Boolean: return v.toBool() ? "true" : "false";
    case FieldType::Blob: return "blob " + v.toText().toStdString();
    }
    // Reached only if the type is none of the enumerators handled above.
    return "?";
}

// Rows follow each other without a separator and values are split by a comma and a space, as in
// [(int 1, null)(int 2, 'A')]. No rows at all give [].
std::string show(const Rows& rows)
{
    std::string out = "[";
    for (const Row& r : rows) {
        out += "(";
        for (size_t i = 0; i < r.size(); ++i)
            out += (i ? ", " : "") + show(r[i]);
        out += ")";
    }
    return out + "]";
}

namespace {

// Executes every statement in the text, stopping at the first error, which is thrown together with
// the SQL.
void run(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // Copied first, because the buffer belongs to SQLite and is released on the next line.
        const std::string m = message ? message : "?";
        sqlite3_free(message);
        throw std::runtime_error(m + " in: " + sql);
    }
}

void resultText(sqlite3_context* ctx, const char* text)
{
    // The length -1 means up to the terminating zero. SQLITE_TRANSIENT makes SQLite copy the text
    // before returning, which callers need when they pass the buffer of a temporary string.
    sqlite3_result_text(ctx, text, -1, SQLITE_TRANSIENT);
}

// Package variables of the fake server, per connection.
struct FakeState {
    // Holds package variables by name, and also the call log under the key "call".
    std::map<std::string, std::string> variables;
    std::string role;
    std::string password;
};

// The pointer is the one given at registration, so every fake on a connection reaches the same
// object.
FakeState& state(sqlite3_context* ctx)
{
    return *static_cast<FakeState*>(sqlite3_user_data(ctx));
}

void fakeSysdate(sqlite3_context* ctx, int, sqlite3_value**)
{
    // A fixed time keeps results that depend on the current date repeatable.
    resultText(ctx, "2024-03-15 10:20:30");
}

void fakeUser(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, "TESTER");
}

void fakeSetRole(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    FakeState& s = state(ctx);
    const char* role = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const char* password = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    // Checked before anything is stored, so a null or wrong password leaves the earlier role and
    // password as they were.
    if (!password || std::string(password) != "S3CRETPASSWORD")
        return sqlite3_result_error(ctx, "invalid password for the role", -1);
    s.role = role ? role : "";
    s.password = password;
    sqlite3_result_int(ctx, 1);
}

void fakeSetVariable(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const char* name = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const char* value = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    // A null value is stored as an empty string, so reading it back gives empty text, while a name
    // that was never set gives NULL.
    state(ctx).variables[name ? name : ""] = value ? value : "";
    sqlite3_result_null(ctx);
}

void fakeGetVariable(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const char* name = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const auto& vars = state(ctx).variables;
    const auto it = vars.find(name ? name : "");
    if (it == vars.end())
        return sqlite3_result_null(ctx);
    resultText(ctx, it->second.c_str());
}

void fakeSetEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // Uses the same map as the general variable functions, so the company can also be read or set
    // through them under this key.
    state(ctx).variables["korva.pkg_korva.empresa"] = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    sqlite3_result_null(ctx);
}

void fakeGetEmpresa(sqlite3_context* ctx, int, sqlite3_value**)
{
    const auto& vars = state(ctx).variables;
    const auto it = vars.find("korva.pkg_korva.empresa");
    // Company 1 is the default until a test sets another. The value is kept as text and converted
    // here.
    sqlite3_result_int(ctx, it == vars.end() ? 1 : std::stoi(it->second));
}

void fakeNull(sqlite3_context* ctx, int, sqlite3_value**)
{
    sqlite3_result_null(ctx);
}

void fakeZero(sqlite3_context* ctx, int, sqlite3_value**)
{
    sqlite3_result_int(ctx, 0);
}

void fakeMessage(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    // The joined string is a temporary that lives until the end of this statement, which is long
    // enough because resultText has it copied.
    resultText(ctx, (std::string("Mensagem: ") + (text ? text : "")).c_str());
}

// Records a call so that a test can see that a block ran it.
void fakeRecordCall(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    std::string args;
    for (int i = 0; i < argc; ++i) {
        const char* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[i]));
        // A null argument is written as the word null, so it looks the same as a text argument
        // with that content.
        args += (i ? "," : "") + std::string(t ? t : "null");
    }
    // Calls are appended, each ended by a semicolon: arguments 1 and NULL add "1,null;", and a
    // call without arguments adds just ";". The name of the called function is not recorded. A
    // test can read the log with package_variable_get('call').
    state(ctx).variables[static_cast<const char*>("call")] += args + ";";
    sqlite3_result_null(ctx);
}

// Has the signature SQLite expects of a destructor for a function's user data.
void destroyState(void* p)
{
    delete static_cast<FakeState*>(p);
}

} // namespace

void installSchema(sqlite3* db)
{
    // Some tests insert without a column list, so adding, removing or moving columns affects them.
    // EMPENHO has no key and no NOT NULL, which lets tests store a null there. A NUMBER key is not
    // SQLite's rowid, so rows keep their own storage order apart from the key.
    run(db, R"sql(
CREATE TABLE KORVA_FIS__LANCAMENTO_CONTABIL (
  ID_LANCAMENTO_CONTABIL NUMBER(12) PRIMARY KEY, SEQUENCIAL_DIA NUMBER(10), ID_HISTORICO NUMBER(10),
  CODIGO_EMPRESA NUMBER(5), DATA DATE, DOCUMENTO VARCHAR2(20), COMPLEMENTO VARCHAR2(200), VALOR NUMBER(15,2),
  ORIGEM NUMBER(3), DATA_CRIACAO DATE, USUARIO_CRIACAO VARCHAR2(30), USUARIO_ALTERACAO VARCHAR2(30),
  DATA_ALTERACAO DATE);
CREATE TABLE KORVA_FIS__ITEM_LANCAMENTO_CONTABIL (
  ID_ITEM_LANCAMENTO NUMBER(12) PRIMARY KEY, ID_LANCAMENTO_CONTABIL NUMBER(12), TIPO CHAR(1),
  CODIGO_CONTA_CONTABIL NUMBER(10), ID_FILIAL NUMBER(10), CODIGO_OBJETO_CUSTO NUMBER(10), VALOR NUMBER(15,2),
  ORIGEM_ANALITICA VARCHAR2(3), CODIGO_ANALITICO NUMBER(10), VALOR_MOEDA_ESTRANGEIRA NUMBER(15,2),
  DATA_CAMBIO DATE, VALOR_CAMBIO NUMBER(15,6), COMPLEMENTO VARCHAR2(200));
CREATE TABLE KORVA_FIS__CONTA_CONTABIL (
  CODIGO_CONTA_CONTABIL NUMBER(10) PRIMARY KEY, CONTA NUMBER(10), CLASSIFICACAO VARCHAR2(30),
  DESCRICAO VARCHAR2(100), CODIGO_EMPRESA NUMBER(5), ATIVA NUMBER(1), ORIGEM_ANALITICA VARCHAR2(3),
  POSSUI_CENTRO_CUSTO NUMBER(1), PERMITE_LANCAMENTO_ME NUMBER(1));
CREATE TABLE KORVA_FIS__HISTORICO (
  ID_HISTORICO NUMBER(10) PRIMARY KEY, CODIGO_HISTORICO NUMBER(10), DESCRICAO VARCHAR2(100), TIPO CHAR(1),
  PERMITE_PARTIDA_SIMPLES NUMBER(1));
CREATE TABLE KORVA_FIS__EMPRESA (CODIGO_EMPRESA NUMBER(5) PRIMARY KEY, RAZAO_SOCIAL VARCHAR2(60), LOGOTIPO BLOB);
CREATE TABLE KORVA_FIS__FILIAL (
  ID_FILIAL NUMBER(10) PRIMARY KEY, CODIGO_EMPRESA NUMBER(5), CODIGO_EMPRESA_FILIAL NUMBER(5),
  CODIGO_FILIAL NUMBER(5), COLIGADA NUMBER(1));
CREATE TABLE KORVA_GER__OBJETO_CUSTO (CODIGO_OBJETO_CUSTO NUMBER(10) PRIMARY KEY, DESCRICAO VARCHAR2(60), ATIVO NUMBER(1));
CREATE TABLE KORVA_FIS__CONTA_CONTABIL_OBJETO_CUSTO (CODIGO_CONTA_CONTABIL NUMBER(10), CODIGO_OBJETO_CUSTO NUMBER(10));
CREATE TABLE KORVA_GER__EMPENHO (CODIGO_EMPENHO NUMBER(10));
CREATE TABLE KORVA_RH__FUNCIONARIO (
  CODIGO_FUNCIONARIO NUMBER(10), USERNAME VARCHAR2(30), ALTERAR_LANCAMENTO_CONTABIL NUMBER(1),
  CODIGO_OBJETO_CUSTO NUMBER(10));
CREATE TABLE KORVA_GER__OBJETO_CUSTO_FUNCIONARIO (CODIGO_OBJETO_CUSTO NUMBER(10), CODIGO_FUNCIONARIO NUMBER(10));
CREATE TABLE KORVA__EMPRESAS_PERMITIDAS (CODIGO_EMPRESA NUMBER(5));
CREATE TABLE KORVA__CONFIG_KORVA (PLANO_CONTAS_UNIFICADO NUMBER(1), TELA_ITEM_LANCAMENTO_CONTABIL VARCHAR2(1),
  MOEDA_ESTRANGEIRA1 NUMBER(3));
CREATE TABLE KORVA_FIN__CONTA_CORRENTE (NUMERO_CONTA NUMBER(10), NOME VARCHAR2(60));
CREATE TABLE KORVA_FIN__CLIENTE (CODIGO_CLIENTE NUMBER(10), RAZAO_SOCIAL VARCHAR2(60));
CREATE TABLE KORVA_MAT__FORNECEDOR (CODIGO_FORNECEDOR NUMBER(10), RAZAO_SOCIAL VARCHAR2(60));
CREATE TABLE KORVA__KORVA_SESSION (NAME VARCHAR2(60), C_VALUE VARCHAR2(200), N_VALUE NUMBER(5));
CREATE TABLE KORVA_FIS__INCONSISTENCIA_CONTABILIZACAO (CODIGO_EMPRESA NUMBER(5), DATA DATE, CHAVE VARCHAR2(40),
  ESPECIE VARCHAR2(20), DOCUMENTO VARCHAR2(40), DESCRICAO_ERRO VARCHAR2(2000));
CREATE TABLE oracle_sequence (name TEXT PRIMARY KEY COLLATE NOCASE, last_value INTEGER NOT NULL,
  increment INTEGER NOT NULL DEFAULT 1);
INSERT INTO oracle_sequence VALUES ('korva_fis.sq_lancamento_contabil', 100, 1),
  ('korva_fis.sq_item_lancamento_contabil', 500, 1);
)sql");
}

void installServerFakes(sqlite3* db)
{
    struct Fake {
        const char* name;
        // The number of arguments is part of a function's identity in SQLite, so a call with
        // another count does not find it; -1 accepts any number.
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    // Several names share one function where only a constant result or a record of the call is
    // needed.
    static const Fake fakes[] = {
        {"sysdate", 0, fakeSysdate},
        {"user", 0, fakeUser},
        {"set_role", 2, fakeSetRole},
        {"package_variable_set", 2, fakeSetVariable},
        {"package_variable_get", 1, fakeGetVariable},
        {"korva__pkg_korva__set_empresa", 1, fakeSetEmpresa},
        {"korva__pkg_korva__get_empresa", 0, fakeGetEmpresa},
        {"korva__set_nls_parameters", 0, fakeRecordCall},
        {"korva__pkg_korva__get_no_insert", 0, fakeNull},
        {"korva__pkg_korva__get_no_update", 0, fakeZero},
        {"korva__pkg_korva__get_no_delete", 0, fakeNull},
        {"korva__pkg_erro__mensagem_erro", 1, fakeMessage},
        {"korva_fis__pkg_inconsistencia_contabil__grava_inconsistencia", 0, fakeRecordCall},
        {"korva_fis__pkg_inconsistencia_contabil__zera_inconsistencia", 0, fakeRecordCall},
        {"korva_fis__pkg_filial__empresa_filial", 2, fakeRecordCall},
        {"korva_fis__pkg_conta_contabil__possui_filhos", 1, fakeZero},
        {"korva_fin__valor_indice", 2, fakeRecordCall},
        {"record_call", -1, fakeRecordCall},
    };
    // Owned by SQLite once registered, and freed when the connection closes. Registering the first
    // entry of the table again with the same argument count would free it while the other fakes
    // still point to it.
    auto* s = new FakeState;
    bool first = true;
    for (const Fake& f : fakes) {
        // The state is shared by all fakes of the connection; the first registration owns it.
        sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8, s, f.fn, nullptr, nullptr,
                                   first ? destroyState : nullptr);
        // Later registrations pass no destructor; otherwise the same object would be deleted once
        // for each fake.
        first = false;
    }
}

void PrintTo(const RowsCase& c, std::ostream* os)
{
    *os << c.name;
}

void SqliteTest::expectRows(const RowsCase& c) const
{
    try {
        // Both sides are compared as text, so row order matters even for a query without ORDER BY.
        EXPECT_EQ(show(rows(QString::fromUtf8(c.oracle), c.params)), c.rows) << c.oracle;
    } catch (const data::DatabaseError& e) {
        // Turns the error into an ordinary test failure that also shows the statement.
        ADD_FAILURE() << e.what() << "\n" << c.oracle;
    }
}

void SqliteTest::SetUp()
{
    // The order is fixed: the two calls below reach the database through conn.
    conn = sqlite::openMemory();
    installSchema(db());
    installServerFakes(db());
}

sqlite3* SqliteTest::db() const
{
    // The handle still belongs to conn, so callers must not close it or keep it beyond the test.
    return static_cast<sqlite3*>(conn->nativeHandle());
}

void SqliteTest::native(const char* sql) const
{
    run(db(), sql);
}

// Reads only the first column of the first row. No row, a NULL or a blob leaves the
// default-constructed value.
data::Value SqliteTest::nativeValue(const char* sql) const
{
    sqlite3_stmt* st = nullptr;
    // A failed prepare sets the statement to null, so there is nothing to finalize before
    // throwing.
    if (sqlite3_prepare_v2(db(), sql, -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db()));
    data::Value v;
    if (sqlite3_step(st) == SQLITE_ROW) {
        switch (sqlite3_column_type(st, 0)) {
        case SQLITE_INTEGER: v = data::Value(static_cast<std::int64_t>(sqlite3_column_int64(st, 0))); break;
        case SQLITE_FLOAT: v = data::Value(sqlite3_column_double(st, 0)); break;
        case SQLITE_TEXT: v = data::Value(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))); break;
        default: break;
        }
    }
    // Comes after the value has been copied, because SQLite's column text is no longer valid once
    // the statement is finalized.
    sqlite3_finalize(st);
    return v;
}

// Collects all rows through the driver, so the Oracle text is translated and values arrive with
// the driver's types. Errors from preparing, binding or stepping reach the caller.
Rows SqliteTest::rows(const QString& oracle, const Params& params) const
{
    auto st = conn->prepare(oracle);
    for (const auto& [name, value] : params)
        st->bind(name, value);
    Rows out;
    while (st->step()) {
        Row r;
        for (int i = 0; i < st->columnCount(); ++i)
            r.push_back(st->value(i));
        out.push_back(std::move(r));
    }
    return out;
}

std::int64_t SqliteTest::execute(const QString& oracle, const Params& params) const
{
    auto st = conn->prepare(oracle);
    for (const auto& [name, value] : params)
        st->bind(name, value);
    // Steps to the end and drops any rows, so that the statement has finished before its change
    // count is read.
    while (st->step()) {
    }
    return st->changes();
}

} // namespace sqlitetest
