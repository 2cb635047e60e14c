#pragma once

// The PostgreSQL form's own server objects, as SQL and PL/pgSQL texts run by createSchema in
// this order. Every object lives in the ERP's schemas, in `korva_server` (the server's
// records, never granted to a session) or, for the functions the statements call unqualified,
// in `public`.
namespace server::pg::text {

const char* clusterRoles();    // cluster roles korva_owner and korva_user, when missing (run as admin)
const char* rolesAndSchemas(); // the schemas (run as admin)
const char* serverRecords();   // korva_server's tables: settings, role password, enabled sessions, variables
const char* roleFunctions();   // session key, role check, session start, PBKDF2
const char* sessionFunctions(); // USER, SYSDATE, company, rights, package variables, NLS
const char* ledgerFunctions(); // sub-accounts, a new item's branch, the rate of a day
const char* errorFunctions();  // the error lookup, the posting control's faults and inconsistencies
const char* triggers();        // entry and item rules
const char* access();          // row-level security, grants (run as admin)
const char* leakproofComparisons(); // numeric comparisons usable under row-level security (run as admin)

} // namespace server::pg::text
