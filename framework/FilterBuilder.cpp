#include "FilterBuilder.h"

#include <data/DatabaseError.h>
#include <ui/MessageBox.h>

namespace {

FilterBuilderFactory& factory()
{
    static FilterBuilderFactory f;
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
