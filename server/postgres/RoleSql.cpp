/*
 * Holds the SQL that decides who may touch the ERP's rows. A backend is named by a session key;
 * korva_set_role checks a password and records that key in enabled_session, korva_role_enabled
 * looks it up, and the row policies made by access() ask that function for the tables of the ERP's
 * schemas. The texts build on each other: roles come before the schemas they own, the record
 * tables before the functions that read them, and access() after the tables it loops over.
 */
#include "ServerSql.h"

namespace server::pg::text {

// CREATE ROLE has no IF NOT EXISTS form, hence the lookups in pg_roles: a second ERP database on
// the same server finds both roles there and goes on. Repeating the GRANT raises no more than a
// notice. The owner needs that grant because live_session_keys runs with the owner's rights and
// reads the start times of other users' backends.
const char* clusterRoles()
{
    return R"sql(
-- Roles belong to the whole server: every ERP database of it shares them, and no dump of one
-- database holds them.
DO $$
BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'korva_owner') THEN
    CREATE ROLE korva_owner NOLOGIN;
  END IF;
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'korva_user') THEN
    CREATE ROLE korva_user NOLOGIN;
  END IF;
END $$;
-- The session key names a backend by its process and start; another user's backend start is
-- visible only with this role.
GRANT pg_read_all_stats TO korva_owner;
)sql";
}

// CREATE on public is granted because createSchema switches to korva_owner before it runs
// roleFunctions() and sessionFunctions(), and both put functions there. The schemas are created
// without IF NOT EXISTS, so one that is left over stops the whole run with an error instead of
// being reused with unknown contents.
const char* rolesAndSchemas()
{
    return R"sql(
GRANT CREATE ON SCHEMA public TO korva_owner;
CREATE SCHEMA korva AUTHORIZATION korva_owner;
CREATE SCHEMA korva_fis AUTHORIZATION korva_owner;
CREATE SCHEMA korva_ger AUTHORIZATION korva_owner;
CREATE SCHEMA korva_fin AUTHORIZATION korva_owner;
CREATE SCHEMA korva_mat AUTHORIZATION korva_owner;
CREATE SCHEMA korva_rh AUTHORIZATION korva_owner;
CREATE SCHEMA korva_server AUTHORIZATION korva_owner;
)sql";
}

// Runs as korva_owner, which therefore owns these tables. access() grants a session nothing on
// them; sessions reach them through SECURITY DEFINER functions, which run with the owner's rights.
// A new table here that a session must read needs such a function, or its own grant and policy.
const char* serverRecords()
{
    // role_password.name is matched in upper case, the form storeRoleRecord writes and
    // korva_set_role looks up. enabled_session holds one row per backend, so giving a second
    // role's password replaces the first role. A package variable's name is in lower case, as
    // package_variable_set lowers the name it is asked for before comparing.
    return R"sql(
CREATE TABLE korva_server.setting (
  name text NOT NULL PRIMARY KEY,
  value text
);
INSERT INTO korva_server.setting (name, value) VALUES ('clock_offset_seconds', '0');
CREATE TABLE korva_server.role_password (
  name text NOT NULL PRIMARY KEY,
  salt bytea NOT NULL,
  iterations integer NOT NULL CHECK (iterations > 0),
  hash bytea NOT NULL
);
-- The backends whose session gave the role's password.
CREATE TABLE korva_server.enabled_session (
  session_key text NOT NULL PRIMARY KEY,
  role text NOT NULL
);
-- The package variables a session may set, with their value at the session's start.
CREATE TABLE korva_server.package_variable (
  name text NOT NULL PRIMARY KEY,
  initial text
);
INSERT INTO korva_server.package_variable (name, initial) VALUES
  ('korva_fis.pkg_lancamento_contabil.v_alteracao_item_lancamento', '0');
CREATE SEQUENCE korva_fis.sq_lancamento_contabil;
CREATE SEQUENCE korva_fis.sq_item_lancamento_contabil;
)sql";
}

const char* roleFunctions()
{
    // pbkdf2_sha256 computes the first block alone, hence the limit of 32 bytes. The first HMAC,
    // over the salt and block number 1, counts as round one, so the loop starts at 2 and with
    // iterations = 1 does not run. XOR is done on bit(256), and lpad keeps leading zeros: a byte
    // of 5 becomes 05. The function is STRICT and yields NULL for a NULL password; NULL <> hash is
    // not true, so the explicit IS NULL test in korva_set_role is what refuses that case. The
    // stored hash's length sets the length computed.
    return R"sql(
-- This backend: its process and its start, so that a later backend with the same process
-- number is another session.
-- Read through the statistics function for this one process: the view of every backend costs
-- a milliseconds-long snapshot, and the key is asked by every statement's policies.
-- PL/pgSQL keeps its plans for the session, where a SQL function called from another one is
-- parsed and planned again at every call: the role check of every statement and trigger comes
-- through here.
CREATE FUNCTION public.korva_session_key() RETURNS text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  RETURN (SELECT pg_backend_pid()::text || '@' || extract(epoch FROM a.backend_start)::text
            FROM pg_stat_get_activity(pg_backend_pid()) a);
END $$;

CREATE FUNCTION korva_server.live_session_keys() RETURNS SETOF text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT a.pid::text || '@' || extract(epoch FROM a.backend_start)::text FROM pg_stat_activity a
   WHERE a.backend_start IS NOT NULL
$$;

CREATE FUNCTION korva_server.pbkdf2_sha256(password bytea, salt bytea, iterations integer, length integer)
RETURNS bytea LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  k bytea := password;
  ipad bytea;
  opad bytea;
  u bytea;
  t bit(256);
  hex text := '';
  i integer;
BEGIN
  IF length > 32 THEN
    RAISE EXCEPTION 'a PBKDF2-SHA-256 key of more than one block is not kept here';
  END IF;
  -- HMAC-SHA-256 with the password as key: a longer key is hashed, a shorter one padded.
  IF octet_length(k) > 64 THEN
    k := sha256(k);
  END IF;
  k := k || decode(repeat('00', 64 - octet_length(k)), 'hex');
  ipad := k;
  opad := k;
  FOR i IN 0..63 LOOP
    ipad := set_byte(ipad, i, get_byte(k, i) # 54);
    opad := set_byte(opad, i, get_byte(k, i) # 92);
  END LOOP;
  u := sha256(opad || sha256(ipad || salt || '\x00000001'::bytea));
  t := ('x' || encode(u, 'hex'))::bit(256);
  FOR i IN 2..iterations LOOP
    u := sha256(opad || sha256(ipad || u));
    t := t # ('x' || encode(u, 'hex'))::bit(256);
  END LOOP;
  FOR i IN 0..31 LOOP
    hex := hex || lpad(to_hex(substring(t FROM i * 8 + 1 FOR 8)::integer), 2, '0');
  END LOOP;
  RETURN substring(decode(hex, 'hex') FROM 1 FOR length);
END $$;

-- Checks the role's password against its salted hash and records this backend as enabled.
-- The password is a bound parameter: it appears in no statement text and in no error.
CREATE FUNCTION public.korva_set_role(role_name text, password text) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  r korva_server.role_password;
  wanted text := upper(btrim(coalesce(role_name, '')));
BEGIN
  SELECT * INTO r FROM korva_server.role_password p WHERE p.name = wanted;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'role % does not exist', wanted;
  END IF;
  IF password IS NULL OR password = ''
     OR korva_server.pbkdf2_sha256(convert_to(password, 'UTF8'), r.salt, r.iterations, octet_length(r.hash)) <> r.hash THEN
    RAISE EXCEPTION 'invalid password for role %', r.name;
  END IF;
  INSERT INTO korva_server.enabled_session (session_key, role) VALUES (public.korva_session_key(), r.name)
    ON CONFLICT (session_key) DO UPDATE SET role = EXCLUDED.role;
END $$;

-- Whether this backend gave the role's password; the ERP tables' policies ask it once per
-- statement, the posting rules' triggers once per row (PL/pgSQL for its kept plans, as above).
CREATE FUNCTION public.korva_role_enabled() RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  RETURN EXISTS (SELECT 1 FROM korva_server.enabled_session e WHERE e.session_key = public.korva_session_key());
END $$;

-- A session's start: its user is the login's, its company the one given; its package
-- variables start over and whatever an ended backend left in the session tables goes.
CREATE FUNCTION public.korva_session_start(session_user_name text, company numeric) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v record;
  me text := public.korva_session_key();
BEGIN
  IF upper(btrim(coalesce(session_user_name, ''))) <> upper(session_user::text) THEN
    RAISE EXCEPTION 'the session user % is not the login %', upper(btrim(coalesce(session_user_name, ''))),
      upper(session_user::text);
  END IF;
  PERFORM set_config('korva.company', coalesce(company::text, ''), false);
  PERFORM set_config('korva.pending_faults', '', false);
  FOR v IN SELECT p.name, p.initial FROM korva_server.package_variable p LOOP
    PERFORM set_config('korva_pkg.' || v.name, coalesce(v.initial, ''), false);
  END LOOP;
  DELETE FROM korva_server.korva_session s
   WHERE s.session_key = me OR s.session_key NOT IN (SELECT korva_server.live_session_keys());
  DELETE FROM korva_server.inconsistencia_contabilizacao s
   WHERE s.session_key = me OR s.session_key NOT IN (SELECT korva_server.live_session_keys());
  DELETE FROM korva_server.enabled_session s
   WHERE s.session_key NOT IN (SELECT korva_server.live_session_keys());
END $$;
)sql";
}

// Works on the tables that exist when it runs, so a table added to an ERP schema later has no
// policy and no grant until it gets the same statements. PostgreSQL lets PUBLIC execute a new
// function by default; that is why the REVOKEs come first and the GRANTs then open functions by
// name or by schema. korva_set_role and korva_session_start go to PUBLIC because a login calls
// them before it holds korva_user.
const char* access()
{
    // FORCE is needed because korva_owner owns the tables and an owner otherwise skips row
    // security; korva_owner_all then gives it all rows back. The call sits in a sub-select so that
    // the planner evaluates it once per statement instead of for each row. Without the password a
    // SELECT, UPDATE or DELETE finds no rows, while an INSERT fails on WITH CHECK. The session
    // tables compare session_key instead, so they work before the password is given. Their views
    // run with the caller's rights, which is why the stored tables need grants too.
    return R"sql(
-- Every ERP table: a login that took the role without its password sees and writes nothing;
-- the owner (the server's own functions) sees everything.
DO $$
DECLARE
  t record;
BEGIN
  FOR t IN SELECT c.relnamespace::regnamespace::text AS schema_name, c.relname AS table_name
             FROM pg_class c
            WHERE c.relkind = 'r'
              AND c.relnamespace::regnamespace::text IN ('korva', 'korva_fis', 'korva_ger', 'korva_fin', 'korva_mat', 'korva_rh')
  LOOP
    EXECUTE format('ALTER TABLE %I.%I ENABLE ROW LEVEL SECURITY', t.schema_name, t.table_name);
    EXECUTE format('ALTER TABLE %I.%I FORCE ROW LEVEL SECURITY', t.schema_name, t.table_name);
    EXECUTE format('CREATE POLICY korva_user_enabled ON %I.%I TO korva_user'
                   ' USING ((SELECT public.korva_role_enabled())) WITH CHECK ((SELECT public.korva_role_enabled()))',
                   t.schema_name, t.table_name);
    EXECUTE format('CREATE POLICY korva_owner_all ON %I.%I TO korva_owner USING (true) WITH CHECK (true)',
                   t.schema_name, t.table_name);
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON %I.%I TO korva_user', t.schema_name, t.table_name);
  END LOOP;
  -- The session tables: each backend its own rows, with the role or without its password.
  FOR t IN SELECT c.relname AS table_name FROM pg_class c
            WHERE c.relkind = 'r' AND c.relnamespace = 'korva_server'::regnamespace
              AND c.relname IN ('korva_session', 'inconsistencia_contabilizacao')
  LOOP
    EXECUTE format('ALTER TABLE korva_server.%I ENABLE ROW LEVEL SECURITY', t.table_name);
    EXECUTE format('ALTER TABLE korva_server.%I FORCE ROW LEVEL SECURITY', t.table_name);
    EXECUTE format('CREATE POLICY own_session ON korva_server.%I TO korva_user'
                   ' USING (session_key = (SELECT public.korva_session_key()))'
                   ' WITH CHECK (session_key = (SELECT public.korva_session_key()))', t.table_name);
    EXECUTE format('CREATE POLICY korva_owner_all ON korva_server.%I TO korva_owner USING (true) WITH CHECK (true)',
                   t.table_name);
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON korva_server.%I TO korva_user', t.table_name);
  END LOOP;
END $$;

GRANT USAGE ON SCHEMA korva, korva_fis, korva_ger, korva_fin, korva_mat, korva_rh TO korva_user;
-- The session tables' rows are reached through the ERP's views of them.
GRANT USAGE ON SCHEMA korva_server TO korva_user;
GRANT SELECT ON korva.empresas_permitidas TO korva_user;
GRANT SELECT, INSERT, UPDATE, DELETE ON korva.korva_session, korva_fis.inconsistencia_contabilizacao TO korva_user;
GRANT USAGE, SELECT ON SEQUENCE korva_fis.sq_lancamento_contabil, korva_fis.sq_item_lancamento_contabil TO korva_user;

-- Functions are the owner's; a session calls those of the ERP once it holds the role. Before
-- that only the role check, the session's start and the error lookup are open to any login.
REVOKE EXECUTE ON ALL FUNCTIONS IN SCHEMA korva, korva_fis, korva_fin, korva_server FROM PUBLIC;
REVOKE EXECUTE ON FUNCTION public.korva_session_key(), public.korva_set_role(text, text),
  public.korva_role_enabled(), public.korva_session_start(text, numeric), public.korva_pending_faults(text, text),
  public.sysdate(), public.ora_user(), public.package_variable_set(text, text) FROM PUBLIC;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA korva, korva_fis, korva_fin TO korva_user;
GRANT EXECUTE ON FUNCTION public.korva_session_key(), public.korva_role_enabled(), public.korva_pending_faults(text, text),
  public.sysdate(), public.ora_user(), public.package_variable_set(text, text) TO korva_user;
GRANT USAGE ON SCHEMA korva TO PUBLIC;
GRANT EXECUTE ON FUNCTION public.korva_set_role(text, text), public.korva_session_start(text, numeric),
  korva.pkg_erro__mensagem_erro(text) TO PUBLIC;
)sql";
}

// Marking a function LEAKPROOF takes a superuser, so this runs after createSchema's RESET ROLE. A
// whole-number constant compared with a numeric column is converted to numeric and so uses these
// functions: entry = 5 ends in numeric_eq. A comparison with a double precision value converts the
// column instead and gains nothing from the marks. Running the text again leaves the same state.
const char* leakproofComparisons()
{
    return R"sql(
-- Under row-level security a condition of the statement may use an index only when its
-- operator is leakproof (it could otherwise see rows the policy refuses). Numbers are the ERP's
-- keys, and the engine leaves their comparisons unmarked though they raise no error and have no
-- effect whatever the values: marked here, in this database only (a mark of the engine's own
-- catalog, which no dump holds), an item's lookup by its entry uses its index instead of
-- reading every item. The other key types' comparisons are marked already.
ALTER FUNCTION pg_catalog.numeric_eq(numeric, numeric) LEAKPROOF;
ALTER FUNCTION pg_catalog.numeric_ne(numeric, numeric) LEAKPROOF;
ALTER FUNCTION pg_catalog.numeric_lt(numeric, numeric) LEAKPROOF;
ALTER FUNCTION pg_catalog.numeric_le(numeric, numeric) LEAKPROOF;
ALTER FUNCTION pg_catalog.numeric_gt(numeric, numeric) LEAKPROOF;
ALTER FUNCTION pg_catalog.numeric_ge(numeric, numeric) LEAKPROOF;
)sql";
}

} // namespace server::pg::text
