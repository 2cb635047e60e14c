/*
 * Gathers select items, type hints from later members and FROM sources while a query level is
 * read, then works out the result columns once all are in. resolve has to come last, since it
 * expands stars over the sources in FROM order and types plain columns through typeOf. An item
 * that still has no hint can take one that a later member left at its place. A star that cannot be
 * matched to sources gives an empty result.
 */
#include "ResultColumns.h"

namespace oracle::detail {

namespace {

// A column name alone is enough, even while the type is Unknown.
bool known(const ColumnHint& h)
{
    return h.type != data::FieldType::Unknown || !h.column.isEmpty();
}

} // namespace

void ResultColumns::value(const ColumnHint& hint, const QString& name)
{
    items_.push_back(Item{false, QString(), hint, name.toUpper()});
}

void ResultColumns::star(const QString& qualifier)
{
    items_.push_back(Item{true, qualifier.toUpper(), ColumnHint{}, QString()});
}

void ResultColumns::laterMember()
{
    // Only the position restarts; laterHints_ is kept, so hints from several members add up.
    laterAt_ = 0;
    laterStars_ = false;
}

void ResultColumns::laterValue(const ColumnHint& hint)
{
    if (laterStars_)
        return;
    if (laterHints_.size() <= laterAt_)
        laterHints_.resize(laterAt_ + 1);
    // A known hint from an earlier member stays, and the place advances either way to keep step
    // with the select list.
    if (!known(laterHints_[laterAt_]))
        laterHints_[laterAt_] = hint;
    ++laterAt_;
}

void ResultColumns::laterStar()
{
    laterStars_ = true;
}

void ResultColumns::view(const QString& alias, const std::vector<ColumnHint>& columns, const QStringList& names)
{
    // An empty column list marks the width as unknown, as for a table. Names are stored as given
    // and must be upper case, because typeOf looks them up exactly and uses the index in columns
    // too.
    sources_.push_back(Source{alias.toUpper(), !columns.empty(), columns, names});
}

void ResultColumns::table(const QString& alias)
{
    sources_.push_back(Source{alias.toUpper(), false, {}, {}});
}

void ResultColumns::unknownSources()
{
    sourcesKnown_ = false;
}

const ResultColumns::Source* ResultColumns::source(const QString& alias) const
{
    for (const Source& s : sources_)
        if (!alias.isEmpty() && s.alias == alias)
            return &s;
    return nullptr;
}

// A column read from an inline view has the type of the view's expression; a column of a
// table keeps its hint (the driver reads its declared type).
ColumnHint ResultColumns::typeOf(ColumnHint hint) const
{
    if (hint.type != data::FieldType::Unknown || hint.column.isEmpty() || !hint.table.isEmpty() || !sourcesKnown_)
        return hint;
    const QString column = hint.column.toUpper();
    for (const Source& s : sources_) {
        if (!s.known || (!hint.view.isEmpty() && s.alias != hint.view))
            continue;
        const qsizetype at = s.names.indexOf(column);
        if (at < 0 || at >= static_cast<qsizetype>(s.columns.size()))
            continue;
        ColumnHint found = s.columns[static_cast<size_t>(at)];
        // A DateTime column makes the expression a DateTime, any other known type a Number; the
        // rest of the column's hint is dropped.
        if (hint.dateOrNumber && found.type != data::FieldType::Unknown) {
            found = ColumnHint{};
            found.type = s.columns[static_cast<size_t>(at)].type == data::FieldType::DateTime ? data::FieldType::DateTime
                                                                                              : data::FieldType::Number;
        } else if (hint.dateOrNumber) {
            // The column's type is still open, so the date-or-number choice travels on with its
            // hint.
            found.dateOrNumber = true;
            found.size = 0;
        }
        return found;
    }
    return hint;
}

ResultColumns::Resolved ResultColumns::resolve() const
{
    Resolved out;
    std::vector<StarSource> segments;
    int unknownWidth = 0;
    auto add = [&](const Source& s) {
        segments.push_back(StarSource{s.known, s.columns});
        if (s.known)
            out.names += s.names;
        else
            ++unknownWidth;
    };
    for (size_t k = 0; k < items_.size(); ++k) {
        const Item& item = items_[k];
        if (!item.star) {
            ColumnHint hint = typeOf(item.hint);
            if (!known(hint) && k < laterHints_.size() && segments.size() == k)
                hint = laterHints_[k];
            segments.push_back(StarSource{true, {hint}});
            out.names.append(item.name);
            continue;
        }
        if (!sourcesKnown_)
            return {};
        if (item.qualifier.isEmpty()) {
            for (const Source& s : sources_)
                add(s);
        } else if (const Source* s = source(item.qualifier)) {
            add(*s);
        } else {
            return {};
        }
    }
    // One unknown width follows from the total: if `A, T.*, B` returns 5 columns, T has 3. Two
    // unknown widths could split the remainder in several ways.
    if (unknownWidth > 1)
        return {};
    if (unknownWidth == 1) {
        // The unknown source added no names, so names after it would sit at wrong positions.
        out.names.clear();
        out.starSources = std::move(segments);
        return out;
    }
    for (const StarSource& s : segments)
        out.columns.insert(out.columns.end(), s.columns.begin(), s.columns.end());
    return out;
}

} // namespace oracle::detail
