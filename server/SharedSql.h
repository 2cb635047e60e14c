#pragma once

#include <cstdint>

// The SQL texts both forms of the server are built from, written in the SQLite form: table
// SCHEMA.TABLE named SCHEMA__TABLE, Oracle column types. The PostgreSQL form maps the names
// and types (server/postgres), so that both hold the same tables and the same data.
namespace server::shared {

const char* erpTables();     // tables, keys and indexes, each after the tables it references
const char* errorMessages(); // rows of KORVA.ERRO_MENSAGEM
const char* sessionTables(); // the session-private tables
const char* registers();     // the demo's and the volume's registers
const char* demoEntries();   // the demo's entries and items
const char* demoClosedPeriods();

// A role's record: PBKDF2-SHA-256 over a salt, both in hex; the password itself is kept nowhere.
struct RoleRecordText {
    const char* name;
    const char* salt;
    int iterations;
    const char* hash;
};
extern const RoleRecordText demoRole;

struct SequencePosition {
    const char* name; // schema.sequence, lower case
    std::int64_t lastValue;
};
// Where the demo's sequences continue: after its last entry and its last item.
inline constexpr SequencePosition demoSequences[] = {{"korva_fis.sq_lancamento_contabil", 13},
                                                     {"korva_fis.sq_item_lancamento_contabil", 23}};

} // namespace server::shared
