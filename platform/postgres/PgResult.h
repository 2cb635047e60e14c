#pragma once

#include <libpq-fe.h>

#include <memory>

namespace postgres {

// A result of libpq, cleared when it goes.
struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

} // namespace postgres
