/*
 * Supplies, as one SQL script, the database side of refusing a posting and of explaining errors.
 * refuse_posting raises the faults as the error's text, with the entry's facts in its detail. Once
 * the session has rolled back, korva_pending_faults parses both into a JSON list in the setting
 * korva.pending_faults, which grava_inconsistencia writes to the table and zera_inconsistencia
 * clears. The three share that setting, and a rollback undoes a set_config made in the same
 * transaction, so the faults have to be handed over after it. pkg_erro__mensagem_erro stands apart
 * from this path: it turns an error text into the user's message by the rows of
 * korva.erro_mensagem.
 */
#include "ServerSql.h"

namespace server::pg::text {

// A null company makes refuse_posting read company, day and document from the stored entry; when
// there is no such entry they stay null and the period check is skipped. A closed period covers
// whole days at both ends: one ending on 31/01 refuses 31/01 23:59 and lets 01/02 00:00 pass. Of
// several periods covering the day, the one starting first is reported. Both checks run before the
// exception is raised, so one item can bring two faults, as two lines of one message. PL/pgSQL
// looks has_children up when the body runs, so the script that creates it may run after this one.
const char* errorFunctions()
{
    // The wording in refuse_posting and the patterns in korva_pending_faults must change together:
    // an entry's key is read from the text alone, "(lançamento 12" giving 12, while company and
    // day come from the detail first. A call replaces the former list, and a text without
    // "CTB_ONLINE: " leaves it empty and returns 0. Marking faults as recorded keeps a second
    // grava_inconsistencia from inserting them again; a rollback undoes rows and marks together.
    // In pkg_erro__mensagem_erro the order of the table's rows outranks that of the lines. For the
    // row text ORA-02292 and the line "ORA-02292: constraint (KORVA.FK_X) violated", after is 9
    // and the detail KORVA.FK_X.
    return R"sql(
-- A number as the messages show it: whole numbers without a fraction.
CREATE FUNCTION korva_server.shown_number(value numeric) RETURNS text
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT coalesce(trim_scale(value)::text, '')
$$;

CREATE FUNCTION korva_server.shown_date(value timestamp) RETURNS text
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT coalesce(to_char(value, 'DD/MM/YYYY'), '')
$$;

-- The posting control: the faults of a posting to the entry (of the company, day and document
-- given, else the stored entry's) and, for an item, to the account; one line each, starting
-- "CTB_ONLINE: ". Refuses the posting with them when there is any.
-- The server has no autonomous transaction: the refused statement's rollback takes the faults
-- along, and with it the refused row itself, a new entry's document the only record of which it
-- was. So the refusal carries the entry's facts in its detail (JSON: company, date, document),
-- out of the user's sight, for the session to hand to korva_pending_faults after the rollback.
CREATE FUNCTION korva_server.refuse_posting(entry numeric, company numeric, day timestamp, document text,
                                            account numeric)
RETURNS void LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  faults text[] := '{}';
  period record;
  parent record;
BEGIN
  IF company IS NULL THEN
    SELECT l.codigo_empresa, l.data, l.documento INTO company, day, document FROM korva_fis.lancamento_contabil l
     WHERE l.id_lancamento_contabil = entry;
  END IF;
  IF company IS NOT NULL AND day IS NOT NULL THEN
    SELECT p.data_inicial, p.data_final INTO period FROM korva_fis.periodo_contabil_fechado p
     WHERE p.codigo_empresa = company AND day >= date_trunc('day', p.data_inicial)
       AND day < date_trunc('day', p.data_final) + interval '1 day'
     ORDER BY p.data_inicial LIMIT 1;
    IF FOUND THEN
      faults := faults || format('CTB_ONLINE: período contábil fechado de %s a %s na empresa %s (lançamento %s, data %s)',
                                 korva_server.shown_date(period.data_inicial), korva_server.shown_date(period.data_final),
                                 korva_server.shown_number(company), korva_server.shown_number(entry),
                                 korva_server.shown_date(day));
    END IF;
  END IF;
  IF account IS NOT NULL AND korva_server.has_children(account) THEN
    SELECT a.conta, a.classificacao, a.descricao INTO parent FROM korva_fis.conta_contabil a
     WHERE a.codigo_conta_contabil = account;
    faults := faults || format('CTB_ONLINE: a conta contábil %s (%s - %s) possui contas filhas e não aceita lançamentos (lançamento %s)',
                               korva_server.shown_number(parent.conta), parent.classificacao, parent.descricao,
                               korva_server.shown_number(entry));
  END IF;
  IF cardinality(faults) > 0 THEN
    RAISE EXCEPTION USING MESSAGE = array_to_string(faults, E'\n'),
      DETAIL = jsonb_build_object('company', company, 'date', day, 'document', document)::text;
  END IF;
END $$;

-- The faults of a refused posting, from its error's text and detail, after its transaction was
-- rolled back (and the faults with it): they wait in the session for grava_inconsistencia.
-- Each fault's company, day and document are the refused posting's, from the detail; a line's
-- own and then the stored entry's stand in for what a detail does not give (the error of an
-- older session, or none).
CREATE FUNCTION public.korva_pending_faults(error_text text, facts text DEFAULT NULL) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  line text;
  fault text;
  found_key text[];
  found_company text[];
  found_day text[];
  entry record;
  given jsonb := '{}'::jsonb;
  pending jsonb := '[]'::jsonb;
  key numeric;
  company numeric;
  day timestamp;
BEGIN
  BEGIN
    given := coalesce(facts::jsonb, '{}'::jsonb);
    IF jsonb_typeof(given) <> 'object' THEN
      given := '{}'::jsonb;
    END IF;
  EXCEPTION WHEN invalid_text_representation THEN
    given := '{}'::jsonb; -- a detail of another kind holds no facts
  END;
  FOREACH line IN ARRAY string_to_array(coalesce(error_text, ''), E'\n') LOOP
    CONTINUE WHEN strpos(line, 'CTB_ONLINE: ') = 0;
    fault := btrim(substr(line, strpos(line, 'CTB_ONLINE: ')), E' \t\r');
    found_key := regexp_match(fault, '\(lançamento ([0-9.]+)');
    found_company := regexp_match(fault, 'na empresa ([0-9.]+)');
    found_day := regexp_match(fault, 'data ([0-9]{2}/[0-9]{2}/[0-9]{4})\)');
    key := found_key[1]::numeric;
    company := found_company[1]::numeric;
    day := to_timestamp(found_day[1], 'DD/MM/YYYY')::timestamp;
    SELECT l.codigo_empresa, l.data, l.documento INTO entry FROM korva_fis.lancamento_contabil l
     WHERE l.id_lancamento_contabil = key;
    pending := pending || jsonb_build_object(
      'company', coalesce((given->>'company')::numeric, company, entry.codigo_empresa),
      'date', coalesce((given->>'date')::timestamp, day, entry.data),
      'key', key,
      'document', CASE WHEN given ? 'document' THEN given->>'document' ELSE entry.documento END,
      'error', fault,
      'recorded', false);
  END LOOP;
  PERFORM set_config('korva.pending_faults', pending::text, false);
  RETURN jsonb_array_length(pending);
END $$;

CREATE FUNCTION korva_fis.pkg_inconsistencia_contabil__grava_inconsistencia() RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  pending jsonb := coalesce(nullif(current_setting('korva.pending_faults', true), '')::jsonb, '[]'::jsonb);
BEGIN
  INSERT INTO korva_server.inconsistencia_contabilizacao
    (codigo_empresa, data, chave, especie, documento, descricao_erro)
  SELECT (f->>'company')::numeric, (f->>'date')::timestamp, (f->>'key')::numeric, 'LANÇAMENTO CONTÁBIL',
         nullif(f->>'document', ''), f->>'error'
    FROM jsonb_array_elements(pending) f
   WHERE NOT (f->>'recorded')::boolean;
  PERFORM set_config('korva.pending_faults',
    (SELECT coalesce(jsonb_agg(jsonb_set(f, '{recorded}', 'true'::jsonb)), '[]'::jsonb)
       FROM jsonb_array_elements(pending) f)::text, false);
END $$;

CREATE FUNCTION korva_fis.pkg_inconsistencia_contabil__zera_inconsistencia() RETURNS void
LANGUAGE sql VOLATILE SET search_path = pg_catalog, pg_temp AS $$
  SELECT set_config('korva.pending_faults', '', false);
$$;

-- The rest of the line after the matched text, as a person reads it: internal table names
-- shown with their schema. After an Oracle error number it is the object the error names in
-- parentheses, unquoted.
CREATE FUNCTION korva_server.error_detail(pattern text, line text, after integer) RETURNS text
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  named text[];
  detail text;
BEGIN
  IF pattern ~* '^ORA-[0-9]{5}$' THEN
    named := regexp_match(substr(line, after + 1), '\(([^()]+)\)');
    IF named IS NOT NULL THEN
      RETURN replace(named[1], '"', '');
    END IF;
  END IF;
  detail := btrim(substr(line, after + 1), E' \t\n\r\f\v');
  WHILE left(detail, 1) IN (':', '-') LOOP
    detail := btrim(substr(detail, 2), E' \t\n\r\f\v');
  END LOOP;
  RETURN replace(detail, '__', '.');
END $$;

-- The user's message for an error text: the first row (by key) of KORVA.ERRO_MENSAGEM whose
-- text occurs in it (case ignored); {detalhe} is the rest of that line, {linha} the line.
CREATE FUNCTION korva.pkg_erro__mensagem_erro(error_text text) RETURNS text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  trimmed text := btrim(coalesce(error_text, ''), E' \t\n\r\f\v');
  m record;
  line text;
  at integer;
  detail text;
BEGIN
  IF trimmed = '' THEN
    RETURN 'Erro não identificado no banco de dados.';
  END IF;
  FOR m IN SELECT e.texto_erro, e.mensagem FROM korva.erro_mensagem e ORDER BY e.id_erro_mensagem LOOP
    FOREACH line IN ARRAY string_to_array(trimmed, E'\n') LOOP
      at := strpos(lower(line), lower(m.texto_erro));
      CONTINUE WHEN at = 0;
      detail := korva_server.error_detail(m.texto_erro, line, at - 1 + length(m.texto_erro));
      IF detail = '' THEN
        detail := btrim(line, E' \t\n\r\f\v');
      END IF;
      RETURN replace(replace(m.mensagem, '{detalhe}', detail), '{linha}', btrim(line, E' \t\n\r\f\v'));
    END LOOP;
  END LOOP;
  -- Unknown errors still tell the user what the database said.
  RETURN 'Erro no banco de dados:' || E'\n' || trimmed;
END $$;
)sql";
}

} // namespace server::pg::text
