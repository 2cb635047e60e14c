/*
 * Holds the functions by which a statement learns its user, time, company, rights and package
 * variables. The company and the variables live in the backend's own settings, under korva. and
 * korva_pkg., so they end with the connection; korva_session_start gives them their first values.
 * Rights and companies are read from tables by ora_user(). It uses session_user because
 * current_user would be the owner inside a SECURITY DEFINER function.
 */
#include "ServerSql.h"

namespace server::pg::text {

// In sysdate() a clock_offset_seconds of -3600 sets the clock an hour back, and 1.5 raises the
// error. A missing or blank setting gives NULL; the pattern test on NULL is not true, so no error
// is raised and coalesce makes the shift 0. date_trunc comes before the conversion to
// timestamp(0), which would round: 12:00:00.7 stays 12:00:00. clock_timestamp() moves on within a
// transaction, so two calls may differ.
const char* sessionFunctions()
{
    // A setting holds text and no NULL, so NULL is written as an empty string and nullif turns it
    // back when read. A variable never set in the session falls back to its declared initial
    // value, while one set to NULL or to an empty text reads as NULL and not as the initial value:
    // v_alteracao_item_lancamento gives 0 in the first case, NULL in the second. Bodies in
    // LANGUAGE sql are checked on creation, so the tables they name must exist already.
    return R"sql(
-- The ERP user: the login, upper case.
CREATE FUNCTION public.ora_user() RETURNS text
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT upper(session_user::text)
$$;

-- The server's clock, shifted by the setting clock_offset_seconds, to the second. A setting that
-- is no whole number is named in the error, not left to the engine's cast.
CREATE FUNCTION public.sysdate() RETURNS timestamp(0)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  shift text := (SELECT nullif(btrim(s.value), '') FROM korva_server.setting s WHERE s.name = 'clock_offset_seconds');
BEGIN
  IF shift !~ '^[+-]?[0-9]{1,15}$' THEN
    RAISE EXCEPTION 'invalid server setting clock_offset_seconds: %', shift;
  END IF;
  RETURN date_trunc('second', clock_timestamp()::timestamp + make_interval(secs => coalesce(shift::bigint, 0)));
END $$;

CREATE FUNCTION korva.pkg_korva__set_empresa(company numeric) RETURNS void
LANGUAGE sql VOLATILE SET search_path = pg_catalog, pg_temp AS $$
  SELECT set_config('korva.company', coalesce(company::text, ''), false);
$$;

CREATE FUNCTION korva.pkg_korva__get_empresa() RETURNS numeric
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT nullif(current_setting('korva.company', true), '')::numeric
$$;

-- 1 = denied, from the user's row of rights; no row gives NULL (nothing denied).
CREATE FUNCTION korva.pkg_korva__get_no_insert() RETURNS numeric
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT d.no_insert FROM korva.usuario_direito d WHERE d.username = public.ora_user()
$$;
CREATE FUNCTION korva.pkg_korva__get_no_update() RETURNS numeric
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT d.no_update FROM korva.usuario_direito d WHERE d.username = public.ora_user()
$$;
CREATE FUNCTION korva.pkg_korva__get_no_delete() RETURNS numeric
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT d.no_delete FROM korva.usuario_direito d WHERE d.username = public.ora_user()
$$;

-- The ERP's session language and formats, kept as the session's record of them: the
-- statements' TO_CHAR and TO_DATE always carry explicit formats.
CREATE FUNCTION korva.set_nls_parameters() RETURNS void
LANGUAGE sql VOLATILE SET search_path = pg_catalog, pg_temp AS $$
  SELECT set_config('korva.nls_language', 'BRAZILIAN PORTUGUESE', false),
         set_config('korva.nls_territory', 'BRAZIL', false),
         set_config('korva.nls_date_format', 'DD/MM/YYYY', false),
         set_config('korva.nls_numeric_characters', ',.', false);
$$;

-- A package variable of the session; only declared ones exist.
CREATE FUNCTION public.package_variable_set(variable text, value text) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  wanted text := lower(btrim(coalesce(variable, '')));
BEGIN
  IF NOT EXISTS (SELECT 1 FROM korva_server.package_variable p WHERE p.name = wanted) THEN
    RAISE EXCEPTION 'package variable % must be declared', wanted;
  END IF;
  PERFORM set_config('korva_pkg.' || wanted, coalesce(value, ''), false);
END $$;

CREATE FUNCTION korva_server.package_variable(variable text) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT nullif(coalesce(current_setting('korva_pkg.' || variable, true),
                         (SELECT p.initial FROM korva_server.package_variable p WHERE p.name = variable)), '')
$$;

CREATE FUNCTION korva_fis.pkg_lancamento_contabil__v_alteracao_item_lancamento() RETURNS numeric
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT korva_server.package_variable('korva_fis.pkg_lancamento_contabil.v_alteracao_item_lancamento')::numeric
$$;

-- The companies the session's user may work with.
CREATE VIEW korva.empresas_permitidas WITH (security_invoker = true) AS
  SELECT u.codigo_empresa FROM korva.usuario_empresa u WHERE u.username = public.ora_user();
)sql";
}

} // namespace server::pg::text
