#pragma once

namespace data {
class Query;
class UpdateSql;
}

// The filter criteria of a browse window, kept in memory: rows of five text columns (conector
// 2, campo 30, operador 15, valor1 40, valor2 40 characters; a longer value arrives cut). The
// layout comes from a statement on the dummy table that returns no row; cached updates with
// update statements that are only comments let rows be inserted, changed and deleted without
// anything ever being written.
namespace criteria {

// Gives the query the criteria statement and cached updates through `update`, whose three
// statements become the comments. The query runs on "Data_Base".
void setUp(data::Query& query, data::UpdateSql& update);

// Replaces the rows of `target` by those of `source`: the target is closed and opened again
// (which empties it), then each source row, from the first, is appended with every field
// copied by position and posted. Both queries have the criteria layout.
void copy(data::Query& source, data::Query& target);

} // namespace criteria
