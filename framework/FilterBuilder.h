#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace data {
class Query;
}

// What a browse window's filter command needs of the filter builder: its criteria table (the
// criteria layout of CriteriaTable.h), the one entry point Filtro, and whether the criteria
// were applied. The builder window provides it; the browse window creates one per use through
// the factory, owned by itself, and destroys it when the command ends.
class FilterBuilder {
public:
    virtual ~FilterBuilder() = default;

    virtual data::Query& Q_Criterio() = 0;
    // Lets the user edit the criteria already in Q_Criterio; on OK rewrites and reopens MTable.
    virtual void Filtro(data::Query& MTable) = 0;
    virtual bool OK() const = 0;
};

using FilterBuilderFactory = std::function<std::unique_ptr<FilterBuilder>(QWidget* owner)>;

// The framework's builder window (TF_FiltroGlobal2) is registered from the start; another
// factory replaces it, and an empty one takes the builder away.
void setFilterBuilderFactory(FilterBuilderFactory factory);

// A new builder owned by `owner`. Without a registered builder the user is told that the
// filter is not available and the command ends with the silent abort.
std::unique_ptr<FilterBuilder> createFilterBuilder(QWidget* owner);
