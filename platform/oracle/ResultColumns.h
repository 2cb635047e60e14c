#pragma once

// Shared by the translator's stages; not part of the driver's interface.

#include "Translation.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace oracle::detail {

// The result columns of one query level, gathered while it is rendered: the select items
// come before the FROM list that gives them meaning, so a column of an inline view (`V.D`,
// `D`, `V.*`) takes the view's type only once the level has been read. Names compare
// without regard to case.
class ResultColumns {
public:
    // A select item of the first member: a value, with its name when it has one (an alias,
    // or the column it reads).
    void value(const ColumnHint& hint, const QString& name);
    // `*` (no qualifier) or `Q.*`.
    void star(const QString& qualifier);
    // A select item of a later member of a compound query: fills the type of the first
    // member's column at the same place when that one has none (`SELECT NULL ... UNION ALL`).
    void laterMember();
    void laterValue(const ColumnHint& hint);
    void laterStar(); // the places after it are not known

    // A source of the first member's FROM list: an inline view with its columns when known,
    // or a table (its width is not known here).
    void view(const QString& alias, const std::vector<ColumnHint>& columns, const QStringList& names);
    void table(const QString& alias);
    void unknownSources(); // the FROM list has a form not followed here

    struct Resolved {
        std::vector<ColumnHint> columns; // empty when the list's width is not known
        QStringList names;
        std::vector<StarSource> starSources;
    };
    Resolved resolve() const;

private:
    struct Item {
        bool star = false;
        QString qualifier;
        ColumnHint hint;
        QString name;
    };
    struct Source {
        QString alias;
        bool known = false;
        std::vector<ColumnHint> columns;
        QStringList names;
    };

    const Source* source(const QString& alias) const;
    ColumnHint typeOf(ColumnHint hint) const;

    std::vector<Item> items_;
    std::vector<Source> sources_;
    bool sourcesKnown_ = true;
    bool laterStars_ = false;
    size_t laterAt_ = 0;
    std::vector<ColumnHint> laterHints_; // per place, the first known hint of a later member
};

} // namespace oracle::detail
