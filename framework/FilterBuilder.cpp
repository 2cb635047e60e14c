/*
 * Keeps one process-wide builder factory, preset to make a TF_FiltroGlobal2; registration
 * overwrites it and each creation reads it afresh, so a replacement affects only builders made
 * afterwards.
 */
#include "FilterBuilder.h"

#include "C_FiltroGlobal2.h"

#include <data/DatabaseError.h>
#include <ui/MessageBox.h>

namespace {

// The framework's own builder until someone registers another (or none).
FilterBuilderFactory& factory()
{
    // The local static is initialised on first use, so registering early cannot be undone by it
    // later.
    static FilterBuilderFactory f = [](QWidget* owner) -> std::unique_ptr<FilterBuilder> {
        return std::make_unique<TF_FiltroGlobal2>(owner);
    };
    return f;
}

} // namespace

void setFilterBuilderFactory(FilterBuilderFactory f)
{
    factory() = std::move(f);
}

std::unique_ptr<FilterBuilder> createFilterBuilder(QWidget* owner)
{
    if (!factory()) {
        ui::messageBox(QStringLiteral("O filtro não está disponível nesta versão."), ui::MsgIcon::Error);
        throw data::Abort();
    }
    return factory()(owner);
}
