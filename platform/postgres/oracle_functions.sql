-- Oracle semantics for the statements the Oracle-dialect front end writes for PostgreSQL
-- (PostgresRules.cpp names these functions). Schema public; every object is created or
-- replaced, so running the file again brings a database up to date.
--
-- Numbers are numeric, dates timestamp(0), texts text. Each function has an overload per type
-- Oracle accepts in its place: a text where a number is expected is read as a number (and one
-- that is none fails with ORA-01722), as Oracle converts implicitly. A bound value of unknown
-- type resolves to the text overload. Errors Oracle raises are raised with its number and
-- wording, under the SQLSTATE the engine gives the same fault.

-- ---- errors ---------------------------------------------------------------------------------

CREATE OR REPLACE FUNCTION public.ora_fail(message text, state text DEFAULT 'P0001')
RETURNS numeric LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RAISE EXCEPTION USING MESSAGE = message, ERRCODE = state;
END
$$;

-- ---- numbers as text ------------------------------------------------------------------------

-- A number as Oracle writes it: no trailing zeros, no zero before the point (".5", "-.25").
CREATE OR REPLACE FUNCTION public.ora_text(numeric) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT regexp_replace(trim_scale($1)::text, '^(-?)0\.', '\1.')
$$;

-- A date as the driver stores and binds it.
CREATE OR REPLACE FUNCTION public.ora_text(timestamp) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT to_char($1, 'YYYY-MM-DD HH24:MI:SS')
$$;

CREATE OR REPLACE FUNCTION public.ora_text(text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT $1
$$;

-- A text read as a number; '' is NULL, anything else that is no number is ORA-01722.
CREATE OR REPLACE FUNCTION public.ora_to_number(text) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
    IF $1 IS NULL OR $1 = '' THEN
        RETURN NULL;
    END IF;
    IF $1 !~ '^\s*[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?\s*$' THEN
        RAISE EXCEPTION 'ORA-01722: invalid number' USING ERRCODE = '22P02';
    END IF;
    -- The engine's own reading, not a cast: the text-to-number cast (oracle_casts.sql) calls
    -- this function.
    RETURN pg_catalog.numeric_in(btrim($1)::cstring, 0, -1);
END
$$;

CREATE OR REPLACE FUNCTION public.ora_to_number(numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT $1
$$;

-- ---- arithmetic -----------------------------------------------------------------------------

CREATE OR REPLACE FUNCTION public.ora_add(numeric, numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1 + $2 $$;
CREATE OR REPLACE FUNCTION public.ora_add(text, numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.ora_to_number($1) + $2 $$;
CREATE OR REPLACE FUNCTION public.ora_add(numeric, text) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1 + public.ora_to_number($2) $$;
CREATE OR REPLACE FUNCTION public.ora_add(text, text) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.ora_to_number($1) + public.ora_to_number($2) $$;
-- A date plus days is a date.
CREATE OR REPLACE FUNCTION public.ora_add(timestamp, numeric) RETURNS timestamp(0)
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ($1 + $2 * interval '1 day')::timestamp(0) $$;
CREATE OR REPLACE FUNCTION public.ora_add(numeric, timestamp) RETURNS timestamp(0)
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ($2 + $1 * interval '1 day')::timestamp(0) $$;
CREATE OR REPLACE FUNCTION public.ora_add(timestamp, text) RETURNS timestamp(0)
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ($1 + public.ora_to_number($2) * interval '1 day')::timestamp(0) $$;

CREATE OR REPLACE FUNCTION public.ora_sub(numeric, numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1 - $2 $$;
CREATE OR REPLACE FUNCTION public.ora_sub(text, numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.ora_to_number($1) - $2 $$;
CREATE OR REPLACE FUNCTION public.ora_sub(numeric, text) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1 - public.ora_to_number($2) $$;
CREATE OR REPLACE FUNCTION public.ora_sub(text, text) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.ora_to_number($1) - public.ora_to_number($2) $$;
CREATE OR REPLACE FUNCTION public.ora_sub(timestamp, numeric) RETURNS timestamp(0)
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ($1 - $2 * interval '1 day')::timestamp(0) $$;
CREATE OR REPLACE FUNCTION public.ora_sub(timestamp, text) RETURNS timestamp(0)
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ($1 - public.ora_to_number($2) * interval '1 day')::timestamp(0) $$;
-- The distance between two dates in days.
CREATE OR REPLACE FUNCTION public.ora_sub(timestamp, timestamp) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT trim_scale(extract(epoch FROM $1 - $2) / 86400) $$;
CREATE OR REPLACE FUNCTION public.ora_sub(numeric, timestamp) RETURNS numeric
LANGUAGE sql VOLATILE AS $$
    SELECT CASE WHEN $1 IS NOT NULL AND $2 IS NOT NULL
                THEN public.ora_fail('ORA-00932: inconsistent datatypes: expected NUMBER got DATE', '42804') END
$$;

CREATE OR REPLACE FUNCTION public.ora_mul(numeric, numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1 * $2 $$;
CREATE OR REPLACE FUNCTION public.ora_mul(text, numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.ora_to_number($1) * $2 $$;
CREATE OR REPLACE FUNCTION public.ora_mul(numeric, text) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1 * public.ora_to_number($2) $$;
CREATE OR REPLACE FUNCTION public.ora_mul(text, text) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.ora_to_number($1) * public.ora_to_number($2) $$;

-- Exact division (7/2 is 3.5, integers included); a zero divisor is ORA-01476.
CREATE OR REPLACE FUNCTION public.ora_div(numeric, numeric) RETURNS numeric
LANGUAGE sql VOLATILE AS $$
    SELECT CASE WHEN $2 = 0 THEN public.ora_fail('ORA-01476: divisor is equal to zero', '22012')
                ELSE trim_scale($1 / $2) END
$$;
CREATE OR REPLACE FUNCTION public.ora_div(text, numeric) RETURNS numeric
LANGUAGE sql VOLATILE AS $$ SELECT public.ora_div(public.ora_to_number($1), $2) $$;
CREATE OR REPLACE FUNCTION public.ora_div(numeric, text) RETURNS numeric
LANGUAGE sql VOLATILE AS $$ SELECT public.ora_div($1, public.ora_to_number($2)) $$;
CREATE OR REPLACE FUNCTION public.ora_div(text, text) RETURNS numeric
LANGUAGE sql VOLATILE AS $$ SELECT public.ora_div(public.ora_to_number($1), public.ora_to_number($2)) $$;

CREATE OR REPLACE FUNCTION public.ora_neg(numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT -$1 $$;
CREATE OR REPLACE FUNCTION public.ora_neg(text) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT -public.ora_to_number($1) $$;

-- MOD(a, 0) is a.
CREATE OR REPLACE FUNCTION public.ora_mod(numeric, numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE WHEN $2 = 0 THEN $1 ELSE mod($1, $2) END $$;

CREATE OR REPLACE FUNCTION public.ora_round(numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT round($1) $$;
CREATE OR REPLACE FUNCTION public.ora_round(numeric, numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT trim_scale(round($1, trunc($2)::int)) $$;

CREATE OR REPLACE FUNCTION public.ora_trunc(numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT trunc($1) $$;
CREATE OR REPLACE FUNCTION public.ora_trunc(numeric, numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT trim_scale(trunc($1, trunc($2)::int)) $$;

-- TRUNC of a date: the day, or the month, year, hour or minute the model names.
CREATE OR REPLACE FUNCTION public.ora_trunc(timestamp, text DEFAULT 'DD') RETURNS timestamp(0)
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    model text := upper($2);
BEGIN
    IF $1 IS NULL OR $2 IS NULL THEN
        RETURN NULL;
    END IF;
    RETURN CASE
        WHEN model IN ('DD', 'DDD', 'J') THEN date_trunc('day', $1)
        WHEN model IN ('MM', 'MON', 'MONTH') THEN date_trunc('month', $1)
        WHEN model IN ('YYYY', 'YEAR', 'YY', 'Y') THEN date_trunc('year', $1)
        WHEN model IN ('HH', 'HH24') THEN date_trunc('hour', $1)
        WHEN model = 'MI' THEN date_trunc('minute', $1)
        ELSE public.ora_fail(format('Unsupported Oracle construct: TRUNC format ''%s''', model))::text::timestamp
    END;
END
$$;

-- ---- texts ----------------------------------------------------------------------------------

-- SUBSTR: position 0 counts as 1, a negative one from the end; an empty result is NULL.
CREATE OR REPLACE FUNCTION public.ora_substr(s text, p numeric, n numeric) RETURNS text
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    len bigint := length(s);
    pos bigint := trunc(p);
    cnt bigint;
BEGIN
    IF s IS NULL OR p IS NULL OR n IS NULL THEN
        RETURN NULL;
    END IF;
    IF pos = 0 THEN
        pos := 1;
    ELSIF pos < 0 THEN
        pos := len + pos + 1;
    END IF;
    IF pos < 1 OR pos > len OR trunc(n) < 1 THEN
        RETURN NULL;
    END IF;
    cnt := least(len - pos + 1, trunc(n));
    RETURN nullif(substr(s, pos::int, cnt::int), '');
END
$$;
CREATE OR REPLACE FUNCTION public.ora_substr(text, numeric) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.ora_substr($1, $2, length($1)) $$;
CREATE OR REPLACE FUNCTION public.ora_substr(numeric, numeric) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.ora_substr(public.ora_text($1), $2) $$;
CREATE OR REPLACE FUNCTION public.ora_substr(numeric, numeric, numeric) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.ora_substr(public.ora_text($1), $2, $3) $$;

CREATE OR REPLACE FUNCTION public.ora_trim(text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT nullif(btrim($1, ' '), '') $$;
CREATE OR REPLACE FUNCTION public.ora_ltrim(text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT nullif(ltrim($1, ' '), '') $$;
CREATE OR REPLACE FUNCTION public.ora_ltrim(text, text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT nullif(ltrim($1, $2), '') $$;
CREATE OR REPLACE FUNCTION public.ora_rtrim(text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT nullif(rtrim($1, ' '), '') $$;
CREATE OR REPLACE FUNCTION public.ora_rtrim(text, text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT nullif(rtrim($1, $2), '') $$;

-- REPLACE: a NULL search leaves the text, a NULL replacement removes what is found.
CREATE OR REPLACE FUNCTION public.ora_replace(text, text, text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT nullif(CASE WHEN $2 IS NULL OR $2 = '' THEN $1 ELSE replace($1, $2, coalesce($3, '')) END, '')
$$;
CREATE OR REPLACE FUNCTION public.ora_replace(text, text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.ora_replace($1, $2, NULL) $$;

CREATE OR REPLACE FUNCTION public.ora_length(text) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT nullif(length($1), 0) $$;
CREATE OR REPLACE FUNCTION public.ora_length(numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT length(public.ora_text($1)) $$;

-- UPPER and LOWER of a number or a date: of the text Oracle writes for it (a search in capitals
-- over a column of codes). Of a text they are the engine's, which a planner sees through.
CREATE OR REPLACE FUNCTION public.ora_upper(text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT upper($1) $$;
CREATE OR REPLACE FUNCTION public.ora_upper(numeric) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.ora_text($1) $$;
CREATE OR REPLACE FUNCTION public.ora_upper(timestamp) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT upper(public.ora_text($1)) $$;
CREATE OR REPLACE FUNCTION public.ora_lower(text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT lower($1) $$;
CREATE OR REPLACE FUNCTION public.ora_lower(numeric) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.ora_text($1) $$;
CREATE OR REPLACE FUNCTION public.ora_lower(timestamp) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT lower(public.ora_text($1)) $$;

CREATE OR REPLACE FUNCTION public.ora_instr(text, text) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE WHEN $2 <> '' THEN strpos($1, $2) END $$;

-- ---- dates ----------------------------------------------------------------------------------

-- A text in the stored form "YYYY-MM-DD[ HH:MI[:SS]]" that is a real date and time; NULL for
-- any other text.
CREATE OR REPLACE FUNCTION public.ora_stored_date(text) RETURNS timestamp(0)
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    f text[] := regexp_match($1, '^\s*([0-9]{4})-([0-9]{2})-([0-9]{2})(?:[ T]([0-9]{2}):([0-9]{2})(?::([0-9]{2}))?)?\s*$');
    y int;
    m int;
    d int;
BEGIN
    IF f IS NULL THEN
        RETURN NULL;
    END IF;
    y := f[1]::int;
    m := f[2]::int;
    d := f[3]::int;
    IF y < 1 OR m < 1 OR m > 12 OR d < 1
       OR d > extract(day FROM make_date(y, m, 1) + interval '1 month - 1 day')
       OR coalesce(f[4]::int, 0) > 23 OR coalesce(f[5]::int, 0) > 59 OR coalesce(f[6]::int, 0) > 59 THEN
        RETURN NULL;
    END IF;
    RETURN make_timestamp(y, m, d, coalesce(f[4]::int, 0), coalesce(f[5]::int, 0), coalesce(f[6]::int, 0));
END
$$;

-- The element of an Oracle date model at position i (1-based), upper case; NULL when none.
-- Longest first, so that HH24 wins over HH.
CREATE OR REPLACE FUNCTION public.ora_date_element(model text, i int) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT e FROM unnest(ARRAY['MONTH', 'YYYY', 'HH24', 'HH12', 'SYYYY', 'YYY', 'MON', 'DAY', 'DDD', 'YY',
                               'MM', 'DD', 'DY', 'HH', 'MI', 'SS', 'AM', 'PM', 'FM', 'D', 'Y'])
                  WITH ORDINALITY AS t(e, n)
    WHERE upper(substr(model, i, length(e))) = e
    ORDER BY n
    LIMIT 1
$$;

-- TO_CHAR of a date: the Oracle model rewritten for the engine's to_char. Oracle's FM holds
-- until the next FM (the engine's, for one element only); quoted text is kept; a quote left
-- open is ORA-01821; an element outside the subset names the model.
CREATE OR REPLACE FUNCTION public.ora_to_char(timestamp, text) RETURNS text
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
    model text := $2;
    out text := '';
    fill boolean := true;
    i int := 1;
    c text;
    el text;
    close int;
BEGIN
    IF $1 IS NULL THEN
        RETURN NULL;
    END IF;
    IF model IS NULL THEN
        RETURN public.ora_text($1);
    END IF;
    WHILE i <= length(model) LOOP
        c := substr(model, i, 1);
        IF c = '"' THEN
            close := strpos(substr(model, i + 1), '"');
            IF close = 0 THEN
                RAISE EXCEPTION 'ORA-01821: date format not recognized' USING ERRCODE = '22007';
            END IF;
            out := out || '"' || replace(substr(model, i + 1, close - 1), '\', '\\') || '"';
            i := i + close + 1;
            CONTINUE;
        END IF;
        IF c !~ '^[[:alnum:]]$' THEN
            out := out || CASE WHEN c = '\' THEN '\\' ELSE c END;
            i := i + 1;
            CONTINUE;
        END IF;
        el := public.ora_date_element(model, i);
        IF el IS NULL THEN
            RAISE EXCEPTION 'Unsupported Oracle construct: TO_CHAR format ''%''', model;
        END IF;
        i := i + length(el);
        IF el = 'FM' THEN
            fill := NOT fill;
            CONTINUE;
        END IF;
        IF el = 'SYYYY' THEN
            el := 'YYYY';
        END IF;
        -- Years keep their digits with FM as Oracle's do.
        IF NOT fill AND el NOT IN ('YYYY', 'YYY', 'YY', 'Y', 'MON', 'DY', 'AM', 'PM', 'D') THEN
            el := 'FM' || el;
        END IF;
        out := out || el;
    END LOOP;
    RETURN to_char($1, out);
END
$$;

CREATE OR REPLACE FUNCTION public.ora_to_char(timestamp) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT public.ora_text($1) $$;

-- TO_CHAR of a number: [FM] digits 9/0 with group separators , or G, then . or D and the
-- fraction's digits. G and D are written "," and "." whatever the server's locale.
-- A value too wide for the model (after rounding) is a "#" for every position of the model and
-- one for the sign, FM or not. The engine's own overflow keeps the sign's blank (and, with FM,
-- leaves the sign out), one "#" short of Oracle's.
CREATE OR REPLACE FUNCTION public.ora_to_char(numeric, text) RETURNS text
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    written text;
BEGIN
    IF $1 IS NULL THEN
        RETURN NULL;
    END IF;
    IF $2 IS NULL THEN
        RETURN public.ora_text($1);
    END IF;
    IF $2 !~* '^(FM)?[90,G]*([.D][90]*)?$' THEN
        RAISE EXCEPTION 'Unsupported Oracle construct: TO_CHAR format ''%''', $2;
    END IF;
    written := to_char($1, translate(upper($2), 'GD', ',.'));
    -- The models allowed above write no "#" of their own: one is the engine's overflow.
    IF strpos(written, '#') > 0 THEN
        RETURN repeat('#', length(regexp_replace($2, '^FM', '', 'i')) + 1);
    END IF;
    RETURN written;
END
$$;

-- A text read as a value of the type of `template` (a DECODE's results all take the type of its
-- first one). The assignment converts through the type's input function, so a text that is no
-- number fails as Oracle's conversion does.
CREATE OR REPLACE FUNCTION public.ora_as_type_of(template anyelement, value text) RETURNS anyelement
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
    result ALIAS FOR $0;
BEGIN
    result := value;
    RETURN result;
END
$$;

CREATE OR REPLACE FUNCTION public.ora_to_char(numeric) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.ora_text($1) $$;

CREATE OR REPLACE FUNCTION public.ora_to_char(text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1 $$;

-- A text with a model: a date in the stored form (a bound date) is formatted as a date, any
-- other text is read as a number.
CREATE OR REPLACE FUNCTION public.ora_to_char(text, text) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN public.ora_stored_date($1) IS NOT NULL THEN public.ora_to_char(public.ora_stored_date($1), $2)
                ELSE public.ora_to_char(public.ora_to_number($1), $2) END
$$;

-- Up to `maxlen` digits of `txt` at position p: their value and the position after them;
-- ORA-01858 when there is none.
CREATE OR REPLACE FUNCTION public.ora_date_digits(txt text, p int, maxlen int, OUT val int, OUT next int)
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    d text := substring(substr(txt, p, maxlen) FROM '^[0-9]+');
BEGIN
    IF d IS NULL THEN
        RAISE EXCEPTION 'ORA-01858: a non-numeric character was found where a numeric was expected' USING ERRCODE = '22007';
    END IF;
    val := d::int;
    next := p + length(d);
END
$$;

-- TO_DATE with an Oracle model. Each element is checked as it is read, so that the first fault
-- of the text is the one named; any punctuation matches punctuation ("/" where the model has
-- "-"); elements the text does not reach keep their defaults (this month's first day).
CREATE OR REPLACE FUNCTION public.ora_to_date(txt text, model text) RETURNS timestamp(0)
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
    yr int := extract(year FROM current_date);
    mo int := extract(month FROM current_date);
    dy int := 1;
    hh int := 0;
    mi int := 0;
    ss int := 0;
    pm boolean := false;
    twelve boolean := false;
    p int := 1;
    i int := 1;
    n int := length(txt);
    c text;
    el text;
    v int;
    start int;
    found boolean;
    months text[] := ARRAY['JANUARY', 'FEBRUARY', 'MARCH', 'APRIL', 'MAY', 'JUNE', 'JULY', 'AUGUST',
                           'SEPTEMBER', 'OCTOBER', 'NOVEMBER', 'DECEMBER'];
    name text;
BEGIN
    IF txt IS NULL OR txt = '' THEN
        RETURN NULL;
    END IF;
    IF model IS NULL THEN
        RETURN public.ora_to_date(txt);
    END IF;
    -- A date given where a text is expected (a bound date-time) is already a date.
    IF public.ora_stored_date(txt) IS NOT NULL THEN
        RETURN public.ora_stored_date(txt);
    END IF;
    WHILE i <= length(model) LOOP
        c := substr(model, i, 1);
        IF c !~ '^[[:alnum:]]$' THEN
            IF p <= n AND substr(txt, p, 1) !~ '^[[:alnum:]]$' THEN
                p := p + 1;
            ELSIF p <= n THEN
                RAISE EXCEPTION 'ORA-01861: literal does not match format string' USING ERRCODE = '22007';
            END IF;
            i := i + 1;
            CONTINUE;
        END IF;
        el := public.ora_date_element(model, i);
        IF el IS NULL THEN
            RAISE EXCEPTION 'Unsupported Oracle construct: TO_DATE format ''%''', model;
        END IF;
        i := i + length(el);
        CONTINUE WHEN el = 'FM';
        EXIT WHEN p > n;
        IF el IN ('YYYY', 'SYYYY') THEN
            SELECT val, next INTO v, p FROM public.ora_date_digits(txt, p, 4);
            IF v < 1 OR v > 9999 THEN
                RAISE EXCEPTION 'ORA-01841: (full) year must be between -4713 and +9999, and not be 0' USING ERRCODE = '22008';
            END IF;
            yr := v;
        ELSIF el = 'YY' THEN
            start := p;
            SELECT val, next INTO v, p FROM public.ora_date_digits(txt, p, 4);
            IF p - start <= 2 THEN
                v := extract(year FROM current_date)::int / 100 * 100 + v;
            END IF;
            IF v < 1 OR v > 9999 THEN
                RAISE EXCEPTION 'ORA-01841: (full) year must be between -4713 and +9999, and not be 0' USING ERRCODE = '22008';
            END IF;
            yr := v;
        ELSIF el = 'MM' THEN
            SELECT val, next INTO v, p FROM public.ora_date_digits(txt, p, 2);
            IF v < 1 OR v > 12 THEN
                RAISE EXCEPTION 'ORA-01843: not a valid month' USING ERRCODE = '22008';
            END IF;
            mo := v;
        ELSIF el = 'DD' THEN
            SELECT val, next INTO v, p FROM public.ora_date_digits(txt, p, 2);
            IF v < 1 OR v > 31 THEN
                RAISE EXCEPTION 'ORA-01847: day of month must be between 1 and last day of month' USING ERRCODE = '22008';
            END IF;
            dy := v;
        ELSIF el = 'HH24' THEN
            SELECT val, next INTO v, p FROM public.ora_date_digits(txt, p, 2);
            IF v > 23 THEN
                RAISE EXCEPTION 'ORA-01850: hour must be between 0 and 23' USING ERRCODE = '22008';
            END IF;
            hh := v;
        ELSIF el IN ('HH', 'HH12') THEN
            SELECT val, next INTO v, p FROM public.ora_date_digits(txt, p, 2);
            IF v < 1 OR v > 12 THEN
                RAISE EXCEPTION 'ORA-01849: hour must be between 1 and 12' USING ERRCODE = '22008';
            END IF;
            hh := v;
            twelve := true;
        ELSIF el = 'MI' THEN
            SELECT val, next INTO v, p FROM public.ora_date_digits(txt, p, 2);
            IF v > 59 THEN
                RAISE EXCEPTION 'ORA-01851: minutes must be between 0 and 59' USING ERRCODE = '22008';
            END IF;
            mi := v;
        ELSIF el = 'SS' THEN
            SELECT val, next INTO v, p FROM public.ora_date_digits(txt, p, 2);
            IF v > 59 THEN
                RAISE EXCEPTION 'ORA-01852: seconds must be between 0 and 59' USING ERRCODE = '22008';
            END IF;
            ss := v;
        ELSIF el IN ('AM', 'PM') THEN
            IF upper(substr(txt, p, 2)) NOT IN ('AM', 'PM') THEN
                RAISE EXCEPTION 'ORA-01855: AM/A.M. or PM/P.M. required' USING ERRCODE = '22007';
            END IF;
            pm := upper(substr(txt, p, 2)) = 'PM';
            p := p + 2;
        ELSIF el IN ('MON', 'MONTH') THEN
            found := false;
            FOR k IN 1..12 LOOP
                FOREACH name IN ARRAY ARRAY[months[k], left(months[k], 3)] LOOP
                    IF upper(substr(txt, p, length(name))) = name THEN
                        mo := k;
                        p := p + length(name);
                        found := true;
                        EXIT;
                    END IF;
                END LOOP;
                EXIT WHEN found;
            END LOOP;
            IF NOT found THEN
                RAISE EXCEPTION 'ORA-01843: not a valid month' USING ERRCODE = '22008';
            END IF;
        ELSE
            RAISE EXCEPTION 'Unsupported Oracle construct: TO_DATE format ''%''', model;
        END IF;
    END LOOP;
    WHILE p <= n AND substr(txt, p, 1) ~ '^\s$' LOOP
        p := p + 1;
    END LOOP;
    IF p <= n THEN
        RAISE EXCEPTION 'ORA-01830: date format picture ends before converting entire input string' USING ERRCODE = '22007';
    END IF;
    IF twelve THEN
        hh := hh % 12 + CASE WHEN pm THEN 12 ELSE 0 END;
    END IF;
    -- Every element is in its range by now: only a day past the month's last can be wrong.
    IF dy > extract(day FROM make_date(yr, mo, 1) + interval '1 month - 1 day') THEN
        RAISE EXCEPTION 'ORA-01839: date not valid for month specified' USING ERRCODE = '22008';
    END IF;
    RETURN make_timestamp(yr, mo, dy, hh, mi, ss);
END
$$;

-- TO_DATE without a model: the stored form, or day first ("DD/MM/YYYY HH24:MI:SS"). A text
-- in the stored form that is still no date (a 30th of February) is read with that form's
-- model, which names the fault.
CREATE OR REPLACE FUNCTION public.ora_to_date(text) RETURNS timestamp(0)
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
BEGIN
    IF $1 IS NULL OR $1 = '' THEN
        RETURN NULL;
    END IF;
    IF public.ora_stored_date($1) IS NOT NULL THEN
        RETURN public.ora_stored_date($1);
    END IF;
    IF btrim($1) ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}( [0-9]{2}:[0-9]{2}(:[0-9]{2})?)?$' THEN
        RETURN public.ora_to_date(btrim($1), 'YYYY-MM-DD HH24:MI:SS');
    END IF;
    RETURN public.ora_to_date(btrim($1), 'DD/MM/YYYY HH24:MI:SS');
END
$$;

CREATE OR REPLACE FUNCTION public.ora_to_date(timestamp) RETURNS timestamp(0)
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1::timestamp(0) $$;
CREATE OR REPLACE FUNCTION public.ora_to_date(timestamp, text) RETURNS timestamp(0)
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1::timestamp(0) $$;

-- ---- NULL-tolerant choices ------------------------------------------------------------------

-- NVL converts the second value to the type of the first.
CREATE OR REPLACE FUNCTION public.ora_nvl(text, text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce($1, $2) $$;
CREATE OR REPLACE FUNCTION public.ora_nvl(numeric, numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce($1, $2) $$;
CREATE OR REPLACE FUNCTION public.ora_nvl(timestamp, timestamp) RETURNS timestamp(0)
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce($1, $2) $$;
CREATE OR REPLACE FUNCTION public.ora_nvl(numeric, text) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce($1, public.ora_to_number($2)) $$;
CREATE OR REPLACE FUNCTION public.ora_nvl(text, numeric) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce($1, public.ora_text($2)) $$;
CREATE OR REPLACE FUNCTION public.ora_nvl(timestamp, text) RETURNS timestamp(0)
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT coalesce($1, public.ora_to_date($2)) $$;

-- GREATEST and LEAST are NULL when any value is (the engine's skip NULLs).
CREATE OR REPLACE FUNCTION public.ora_greatest(VARIADIC numeric[]) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN array_position($1, NULL) IS NULL THEN (SELECT max(v) FROM unnest($1) v) END
$$;
CREATE OR REPLACE FUNCTION public.ora_greatest(VARIADIC text[]) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN array_position($1, NULL) IS NULL THEN (SELECT max(v) FROM unnest($1) v) END
$$;
CREATE OR REPLACE FUNCTION public.ora_greatest(VARIADIC timestamp[]) RETURNS timestamp(0)
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN array_position($1, NULL) IS NULL THEN (SELECT max(v) FROM unnest($1) v) END
$$;
CREATE OR REPLACE FUNCTION public.ora_least(VARIADIC numeric[]) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN array_position($1, NULL) IS NULL THEN (SELECT min(v) FROM unnest($1) v) END
$$;
CREATE OR REPLACE FUNCTION public.ora_least(VARIADIC text[]) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN array_position($1, NULL) IS NULL THEN (SELECT min(v) FROM unnest($1) v) END
$$;
CREATE OR REPLACE FUNCTION public.ora_least(VARIADIC timestamp[]) RETURNS timestamp(0)
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN array_position($1, NULL) IS NULL THEN (SELECT min(v) FROM unnest($1) v) END
$$;

-- ---- comparisons of a text with a number ----------------------------------------------------

-- Oracle compares a text with a number as numbers (10 > '9'); a text that is no number fails.
-- The translator converts the texts it can see; these operators take the columns and values
-- whose types only the engine knows (a text column against a number).
CREATE OR REPLACE FUNCTION public.ora_eq(text, numeric) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.ora_to_number($1) = $2 $$;
CREATE OR REPLACE FUNCTION public.ora_ne(text, numeric) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.ora_to_number($1) <> $2 $$;
CREATE OR REPLACE FUNCTION public.ora_lt(text, numeric) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.ora_to_number($1) < $2 $$;
CREATE OR REPLACE FUNCTION public.ora_le(text, numeric) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.ora_to_number($1) <= $2 $$;
CREATE OR REPLACE FUNCTION public.ora_gt(text, numeric) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.ora_to_number($1) > $2 $$;
CREATE OR REPLACE FUNCTION public.ora_ge(text, numeric) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.ora_to_number($1) >= $2 $$;
CREATE OR REPLACE FUNCTION public.ora_eq(numeric, text) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1 = public.ora_to_number($2) $$;
CREATE OR REPLACE FUNCTION public.ora_ne(numeric, text) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1 <> public.ora_to_number($2) $$;
CREATE OR REPLACE FUNCTION public.ora_lt(numeric, text) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1 < public.ora_to_number($2) $$;
CREATE OR REPLACE FUNCTION public.ora_le(numeric, text) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1 <= public.ora_to_number($2) $$;
CREATE OR REPLACE FUNCTION public.ora_gt(numeric, text) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1 > public.ora_to_number($2) $$;
CREATE OR REPLACE FUNCTION public.ora_ge(numeric, text) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1 >= public.ora_to_number($2) $$;

DO $$
DECLARE
    op record;
BEGIN
    FOR op IN SELECT * FROM (VALUES
            ('=', 'text', 'numeric', 'ora_eq', '=', '<>'), ('<>', 'text', 'numeric', 'ora_ne', '<>', '='),
            ('<', 'text', 'numeric', 'ora_lt', '>', '>='), ('<=', 'text', 'numeric', 'ora_le', '>=', '>'),
            ('>', 'text', 'numeric', 'ora_gt', '<', '<='), ('>=', 'text', 'numeric', 'ora_ge', '<=', '<'),
            ('=', 'numeric', 'text', 'ora_eq', '=', '<>'), ('<>', 'numeric', 'text', 'ora_ne', '<>', '='),
            ('<', 'numeric', 'text', 'ora_lt', '>', '>='), ('<=', 'numeric', 'text', 'ora_le', '>=', '>'),
            ('>', 'numeric', 'text', 'ora_gt', '<', '<='), ('>=', 'numeric', 'text', 'ora_ge', '<=', '<'))
            AS t(name, lhs, rhs, fn, commutator, negator)
    LOOP
        IF NOT EXISTS (SELECT FROM pg_operator o JOIN pg_namespace n ON n.oid = o.oprnamespace
                       WHERE n.nspname = 'public' AND o.oprname = op.name
                         AND o.oprleft = op.lhs::regtype AND o.oprright = op.rhs::regtype
                         AND o.oprcode <> 0) THEN
            EXECUTE format('CREATE OPERATOR public.%s (LEFTARG = %s, RIGHTARG = %s, FUNCTION = public.%I, '
                           'COMMUTATOR = OPERATOR(public.%s), NEGATOR = OPERATOR(public.%s))',
                           op.name, op.lhs, op.rhs, op.fn, op.commutator, op.negator);
        END IF;
    END LOOP;
END
$$;
