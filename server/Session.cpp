#include "Session.h"

#include <map>
#include <mutex>

namespace server {

namespace {

// Connections of the process and their sessions; a session removes itself when SQLite
// destroys it together with its connection.
std::mutex registryMutex;
std::map<sqlite3*, Session*>& registry()
{
    static std::map<sqlite3*, Session*> sessions;
    return sessions;
}

} // namespace

Session::Session(sqlite3* db, const QString& user_, std::optional<double> company_)
    : user(user_), company(company_), db_(db)
{
    std::lock_guard lock(registryMutex);
    registry()[db] = this;
}

Session::~Session()
{
    std::lock_guard lock(registryMutex);
    auto it = registry().find(db_);
    if (it != registry().end() && it->second == this)
        registry().erase(it);
}

Session* Session::of(sqlite3* db)
{
    std::lock_guard lock(registryMutex);
    auto it = registry().find(db);
    return it == registry().end() ? nullptr : it->second;
}

InternalScope::InternalScope(sqlite3* db) : session_(Session::of(db))
{
    if (session_)
        ++session_->internalDepth;
}

InternalScope::~InternalScope()
{
    if (session_)
        --session_->internalDepth;
}

} // namespace server
