/*
 * Supplies two SQL scripts for the ledger: lookups on accounts, branches and currency rates, and
 * the triggers that keep the rules of entries and their items. A written entry first passes a
 * BEFORE trigger, which checks the session and hands the posting to refuse_posting; its day number
 * follows at commit, through a deferred trigger whose own UPDATE passes the BEFORE trigger again.
 * Items are checked against their stored header, so the header has to be written before them. The
 * two scripts meet in has_children, which refuse_posting asks about an item's account, and a
 * change of an item ends in a session flag.
 */
#include "ServerSql.h"

namespace server::pg::text {

const char* ledgerFunctions()
{
    // In empresa_filial a selector of 5 means the branch with id_filial 4. It counts when the
    // branch is the company's own, or an affiliated record the company is booked as; a branch of
    // another company is passed over without an error and the search goes on as for 0 or 1. A null
    // selector takes that way too, since the comparison with 2 is then not true. valor_indice
    // compares with the start of the next day, so for 10/03 14:00 a rate stamped 10/03 18:00 still
    // counts and one of 11/03 00:00 does not. A null day gives a null rate.
    return R"sql(
-- 1 when the account has sub-accounts in its company's chart (classification "1.1" holds
-- "1.1.01"), else 0; an unknown key has none. Classifications compare byte by byte whatever
-- the database's collation.
-- PL/pgSQL keeps its plans for the session; a SQL function called from another one is parsed
-- and planned again at every call, and the account lookup asks this of every account it lists.
CREATE FUNCTION korva_server.has_children(account numeric) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  RETURN EXISTS (SELECT 1 FROM korva_fis.conta_contabil a, korva_fis.conta_contabil f
                  WHERE a.codigo_conta_contabil = account AND f.codigo_empresa = a.codigo_empresa
                    AND f.classificacao COLLATE "C" > (a.classificacao || '.') COLLATE "C"
                    AND f.classificacao COLLATE "C" < (a.classificacao || '/') COLLATE "C");
END $$;

CREATE FUNCTION korva_fis.pkg_conta_contabil__possui_filhos(account numeric) RETURNS numeric
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  RETURN CASE WHEN korva_server.has_children(account) THEN 1 ELSE 0 END;
END $$;

-- The branch number a new item of the company starts with, from the browser's branch list
-- value (0 all branches, 1 head office, n >= 2 the branch whose key is n - 1): a chosen branch
-- of the company gives its number; otherwise an affiliated company gives the number under
-- which it is booked as a branch; otherwise 0, the head office.
CREATE FUNCTION korva_fis.pkg_filial__empresa_filial(company numeric, selector numeric) RETURNS numeric
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  branch numeric;
BEGIN
  IF company IS NULL THEN
    RETURN 0;
  END IF;
  IF selector >= 2 THEN
    SELECT f.codigo_filial INTO branch FROM korva_fis.filial f
     WHERE f.id_filial = selector - 1
       AND (f.codigo_empresa = company OR (f.codigo_empresa_filial = company AND f.coligada = 1));
    IF FOUND THEN
      RETURN branch;
    END IF;
  END IF;
  SELECT f.codigo_filial INTO branch FROM korva_fis.filial f
   WHERE f.codigo_empresa_filial = company AND f.coligada = 1 ORDER BY f.id_filial LIMIT 1;
  RETURN coalesce(branch, 0);
END $$;

-- The rate of a currency on a day: the last rate published on or before that day (none is
-- published on weekends and holidays); NULL when there is none.
CREATE FUNCTION korva_fin.valor_indice(currency numeric, day timestamp) RETURNS numeric
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT c.valor FROM korva_fin.cotacao_indice c
   WHERE c.codigo_indice = currency AND c.data < date_trunc('day', day) + interval '1 day'
   ORDER BY c.data DESC LIMIT 1
$$;
)sql";
}

// An update of a header is checked with its old and its new values, so that an entry can move
// neither out of a closed period nor into one. Moving it to another company or day gives it a
// number there at once: a day holding 1 to 3 makes it 4. Deleting a header removes the items from
// within the BEFORE trigger, while the header is still stored, because the items' own trigger
// looks up company and day there. require_enabled asks for session_user, since inside a SECURITY
// DEFINER function current_user is the function's owner and not the login.
const char* triggers()
{
    // The deferred trigger's WHEN is judged as the row is written, not at commit, so the function
    // reads the stored row again: an entry inserted and then updated is queued twice, and the
    // second run finds it numbered. next_day_number must stay VOLATILE: under READ COMMITTED its
    // query then takes a fresh snapshot after the lock and sees the number just committed by the
    // session it waited for. On items the branch trigger fires before the rules trigger, as the
    // server goes by name. Its ORA-01427 text keeps the explanation in parentheses, where
    // error_detail looks for it.
    return R"sql(
-- The rules' triggers run as the owner, before the row's policy is checked: a session that took
-- the role without its password is refused here, so that no rule's message tells it anything.
CREATE FUNCTION korva_server.require_enabled(table_name text) RETURNS void
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF NOT public.korva_role_enabled()
     AND NOT (SELECT r.rolsuper OR r.rolbypassrls FROM pg_roles r WHERE r.rolname = session_user) THEN
    RAISE EXCEPTION 'new row violates row-level security policy for table "%"', table_name USING ERRCODE = '42501';
  END IF;
END $$;

-- Entry header: closed periods are immutable; the day's running number and the creating user
-- are the server's; the items go with their entry. A new entry's number is given when its
-- transaction commits (lancamento_contabil_number, below).
CREATE FUNCTION korva_server.lancamento_contabil_rules() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM korva_server.require_enabled(TG_TABLE_NAME);
  -- Numbering a new entry at its commit changes nothing the rules look at: the entry passed
  -- them when it was written, also when its period was closed after that in its transaction.
  IF TG_OP = 'UPDATE' AND OLD.sequencial_dia IS NULL AND NEW.sequencial_dia IS NOT NULL
     AND to_jsonb(OLD) - 'sequencial_dia' = to_jsonb(NEW) - 'sequencial_dia' THEN
    RETURN NEW;
  END IF;
  IF TG_OP IN ('UPDATE', 'DELETE') THEN
    PERFORM korva_server.refuse_posting(OLD.id_lancamento_contabil, OLD.codigo_empresa, OLD.data, OLD.documento, NULL);
  END IF;
  IF TG_OP IN ('INSERT', 'UPDATE') THEN
    PERFORM korva_server.refuse_posting(NEW.id_lancamento_contabil, NEW.codigo_empresa, NEW.data, NEW.documento, NULL);
  END IF;
  IF TG_OP = 'INSERT' THEN
    NEW.usuario_criacao := public.ora_user();
    RETURN NEW;
  END IF;
  IF TG_OP = 'UPDATE' THEN
    IF NEW.codigo_empresa <> OLD.codigo_empresa OR date_trunc('day', NEW.data) <> date_trunc('day', OLD.data) THEN
      NEW.sequencial_dia := korva_server.next_day_number(NEW.codigo_empresa, NEW.data, OLD.id_lancamento_contabil);
    END IF;
    RETURN NEW;
  END IF;
  DELETE FROM korva_fis.item_lancamento_contabil i WHERE i.id_lancamento_contabil = OLD.id_lancamento_contabil;
  RETURN OLD;
END $$;

-- The next running number of the company's day. Two sessions booking the same company and
-- day wait for each other here until the first one's transaction ends, so the second counts
-- the first one's entry; the unique index refuses whatever would still repeat a number.
-- The day being booked is mostly newer than the table's statistics, which then promise it one
-- entry: sorting that entry looks as cheap as reading the index backwards, and the planner
-- would sort the whole day. The function plans without sorts.
CREATE FUNCTION korva_server.next_day_number(company numeric, day timestamp, entry numeric) RETURNS numeric
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp SET enable_sort = off AS $$
DECLARE
  first timestamp := date_trunc('day', day);
BEGIN
  PERFORM pg_advisory_xact_lock(hashtext('korva_fis.lancamento_contabil.sequencial_dia'),
                                hashtext(company::text || '@' || first::date::text));
  -- The day as the unique index has it and the index's whole order, so that the last number
  -- is read from the index's end instead of every entry of the day (under row-level security
  -- the day's condition, not leakproof, does not make the leading columns constants of the
  -- order for the planner).
  RETURN coalesce((SELECT d.sequencial_dia FROM korva_fis.lancamento_contabil d
                    WHERE d.codigo_empresa = company AND date_trunc('day', d.data) = first
                      AND d.sequencial_dia IS NOT NULL AND d.id_lancamento_contabil <> entry
                    ORDER BY d.codigo_empresa DESC, date_trunc('day', d.data) DESC, d.sequencial_dia DESC
                    LIMIT 1), 0) + 1;
END $$;

CREATE UNIQUE INDEX lancamento_contabil_sequencial_dia
  ON korva_fis.lancamento_contabil (codigo_empresa, (date_trunc('day', data)), sequencial_dia);

CREATE TRIGGER lancamento_contabil_rules BEFORE INSERT OR UPDATE OR DELETE ON korva_fis.lancamento_contabil
  FOR EACH ROW EXECUTE FUNCTION korva_server.lancamento_contabil_rules();

-- A new entry takes its day's next number when its transaction commits, so that the day's lock
-- is held from there to the commit's end only, not while the entry's items are written and the
-- client is heard from; the numbers still follow the order in which the entries are committed,
-- without gaps. An entry whose key changed before the commit is found under its new key (the
-- update queues it again); one numbered meanwhile (moved to another day) keeps its number.
CREATE FUNCTION korva_server.lancamento_contabil_number() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  waiting record;
BEGIN
  SELECT l.codigo_empresa, l.data INTO waiting FROM korva_fis.lancamento_contabil l
   WHERE l.id_lancamento_contabil = NEW.id_lancamento_contabil AND l.sequencial_dia IS NULL;
  IF FOUND THEN
    UPDATE korva_fis.lancamento_contabil l
       SET sequencial_dia = korva_server.next_day_number(waiting.codigo_empresa, waiting.data, NEW.id_lancamento_contabil)
     WHERE l.id_lancamento_contabil = NEW.id_lancamento_contabil;
  END IF;
  RETURN NULL;
END $$;

CREATE CONSTRAINT TRIGGER lancamento_contabil_number AFTER INSERT OR UPDATE ON korva_fis.lancamento_contabil
  DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.sequencial_dia IS NULL)
  EXECUTE FUNCTION korva_server.lancamento_contabil_number();

-- Items: no posting into a closed period nor to an account that has sub-accounts.
CREATE FUNCTION korva_server.item_lancamento_contabil_rules() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM korva_server.require_enabled(TG_TABLE_NAME);
  IF TG_OP IN ('UPDATE', 'DELETE') THEN
    PERFORM korva_server.refuse_posting(OLD.id_lancamento_contabil, NULL, NULL, NULL, NULL);
  END IF;
  IF TG_OP = 'DELETE' THEN
    RETURN OLD;
  END IF;
  PERFORM korva_server.refuse_posting(NEW.id_lancamento_contabil, NULL, NULL, NULL, NEW.codigo_conta_contabil);
  RETURN NEW;
END $$;

CREATE TRIGGER item_lancamento_contabil_rules BEFORE INSERT OR UPDATE OR DELETE ON korva_fis.item_lancamento_contabil
  FOR EACH ROW EXECUTE FUNCTION korva_server.item_lancamento_contabil_rules();

-- A branch code must name one branch for the entry's company: its own branch of that number
-- or the affiliated record the company is booked as. The windows resolve the code in a
-- single-row subquery, which the server refuses when the code names two branches.
CREATE FUNCTION korva_server.item_lancamento_contabil_branch() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM korva_server.require_enabled(TG_TABLE_NAME);
  IF NEW.id_filial IS NOT NULL AND (
       SELECT count(*) FROM korva_fis.filial b, korva_fis.filial f, korva_fis.lancamento_contabil l
        WHERE b.id_filial = NEW.id_filial AND l.id_lancamento_contabil = NEW.id_lancamento_contabil
          AND f.codigo_filial = b.codigo_filial
          AND (f.codigo_empresa = l.codigo_empresa OR (f.codigo_empresa_filial = l.codigo_empresa AND f.coligada = 1))) > 1
  THEN
    RAISE EXCEPTION 'ORA-01427: single-row subquery returns more than one row (the branch code names two branches of the entry''s company)';
  END IF;
  RETURN NEW;
END $$;

CREATE TRIGGER item_lancamento_contabil_branch BEFORE INSERT OR UPDATE OF id_filial ON korva_fis.item_lancamento_contabil
  FOR EACH ROW EXECUTE FUNCTION korva_server.item_lancamento_contabil_branch();

-- Every change of an item raises the package flag that the header's post resets.
CREATE FUNCTION korva_server.item_lancamento_contabil_changed() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM public.package_variable_set('korva_fis.pkg_lancamento_contabil.v_alteracao_item_lancamento', '1');
  RETURN NULL;
END $$;

CREATE TRIGGER item_lancamento_contabil_changed AFTER INSERT OR UPDATE OR DELETE ON korva_fis.item_lancamento_contabil
  FOR EACH ROW EXECUTE FUNCTION korva_server.item_lancamento_contabil_changed();
)sql";
}

} // namespace server::pg::text
