#include "QueryRowSource.h"

#include "data/Query.h"

namespace report {

int QueryRowSource::fieldIndex(const QString& name) const
{
    const data::Field* field = query_.findField(name);
    return field ? field->index() : -1;
}

void QueryRowSource::beginWalk()
{
    savedRecNo_ = query_.isActive() ? query_.recNo() : 0;
    query_.disableControls();
    walking_ = true;
}

void QueryRowSource::endWalk()
{
    if (!walking_)
        return;
    walking_ = false;
    // The controls come back even when the cursor cannot: enableControls must balance the
    // disable of beginWalk, and endWalk runs while an error may be on its way to the caller.
    try {
        if (query_.isActive() && savedRecNo_ > 0 && savedRecNo_ <= query_.recordCount())
            query_.setRecNo(savedRecNo_);
    } catch (...) {
        query_.enableControls();
        throw;
    }
    query_.enableControls();
}

bool QueryRowSource::first()
{
    query_.first();
    return !query_.eof();
}

bool QueryRowSource::next()
{
    query_.next();
    return !query_.eof();
}

QString QueryRowSource::text(int field) const
{
    return query_.field(field).displayText();
}

} // namespace report
