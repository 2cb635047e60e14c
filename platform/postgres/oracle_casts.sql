-- The conversions Oracle makes on assignment that the engine does not: run after
-- oracle_functions.sql by a superuser (a cast between the engine's own types needs one);
-- every cast is dropped and created again, so running the file again brings a database up to date.

-- A text stored into a number column is read as a number, as Oracle converts on assignment:
-- DECODE(:code, 0, NULL, :code) is a text (its first result is NULL) and goes into NUMBER
-- columns. The engine has no assignment cast from text to numeric. These are assignment casts,
-- so operators and function calls still resolve as before; a text that is no number fails with
-- ORA-01722 and '' stores NULL, as in Oracle.
DROP CAST IF EXISTS (text AS numeric);
CREATE CAST (text AS numeric) WITH FUNCTION public.ora_to_number(text) AS ASSIGNMENT;
DROP CAST IF EXISTS (varchar AS numeric);
CREATE CAST (varchar AS numeric) WITH FUNCTION public.ora_to_number(text) AS ASSIGNMENT;
