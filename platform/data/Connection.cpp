/*
 * Owns one driver connection and keeps the queries attached to it in step. open and adopt fill
 * driver_; close and release empty it once the datasets are closed. Before a statement runs or a
 * transaction starts or ends here, attached queries are told to read their remaining rows, and
 * after a transaction ends they get its serial number and outcome. followTransaction catches a
 * transaction that ended without commit or rollback being called on this class.
 */
#include "Connection.h"

#include "DatabaseError.h"
#include "Query.h"
#include "StatementText.h"

#include <algorithm>

namespace data {

namespace {

// Connections by alias, for the whole process. Everything runs on the user-interface thread,
// so the registry takes no lock.
std::vector<Connection*>& registry()
{
    static std::vector<Connection*> all;
    return all;
}

} // namespace

Connection::Connection(QObject* parent)
    : QObject(parent)
{
    registry().push_back(this);
}

Connection::~Connection()
{
    auto& all = registry();
    // Leaves the registry first, so findByAlias cannot return an object that is being destroyed.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    try {
        close();
    } catch (...) {
        // A destructor must not throw; the driver connection is destroyed regardless.
    }
    // Loops over a copy because detach erases from datasets_.
    for (Query* q : std::vector<Query*>(datasets_))
        detach(q);
}

void Connection::open(std::unique_ptr<DriverConnection> driver)
{
    if (!driver)
        throw DatabaseError(QStringLiteral("No database driver connection to open"));
    if (driver_)
        throw DatabaseError(QStringLiteral("The database connection '%1' is already open").arg(alias_));
    driver_ = std::move(driver);
    // close and release leave these flags as they were; without the reset, a rollback noted on an
    // earlier driver could make the first commit here throw.
    ownOpen_ = false;
    rolledBackUnasked_ = false;
}

void Connection::adopt(void* nativeHandle, const DriverFactory& factory)
{
    if (!nativeHandle)
        throw DatabaseError(QStringLiteral("No database handle to adopt"));
    if (!factory)
        throw DatabaseError(QStringLiteral("No driver to adopt the database handle"));
    open(factory(nativeHandle));
}

std::unique_ptr<DriverConnection> Connection::release()
{
    // Datasets are closed while the driver is still in place. The move then leaves driver_ null,
    // so the connection counts as not open.
    closeDatasets();
    return std::move(driver_);
}

void Connection::close()
{
    closeDatasets();
    driver_.reset();
}

DriverConnection& Connection::driver() const
{
    if (!driver_)
        throw DatabaseError(QStringLiteral("The database connection '%1' is not open").arg(alias_));
    return *driver_;
}

void Connection::setAliasName(const QString& alias)
{
    alias_ = alias;
}

Connection* Connection::findByAlias(const QString& alias)
{
    // When two connections share an alias, the one created first wins.
    for (Connection* c : registry())
        if (!c->alias_.isEmpty() && c->alias_.compare(alias, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

namespace {

bool keyMatches(const QString& line, const QString& key, QString* value)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Only the first "=" separates: "A=b=c" has key "A" and value "b=c". A line without "=" is a
    // key with an empty value.
    const QString lineKey = eq < 0 ? line : line.left(eq);
    if (lineKey.compare(key, Qt::CaseInsensitive) != 0)
        return false;
    if (value)
        *value = eq < 0 ? QString() : line.mid(eq + 1);
    return true;
}

} // namespace

QString Connection::paramValue(const QString& key) const
{
    QString value;
    for (const QString& line : params_)
        if (keyMatches(line, key, &value))
            return value;
    return QString();
}

bool Connection::hasParam(const QString& key) const
{
    return std::any_of(params_.begin(), params_.end(),
                       [&key](const QString& line) { return keyMatches(line, key, nullptr); });
}

bool Connection::inTransaction() const
{
    return driver_ && driver_->inTransaction();
}

void Connection::startTransaction(bool forWriting)
{
    DriverConnection& d = driver();
    finishReading();
    // Settles an earlier transaction that has already ended, so its queries are notified under the
    // old serial before the number moves on.
    followTransaction();
    if (d.inTransaction())
        throw DatabaseError(QStringLiteral("A transaction is already active on '%1'").arg(alias_));
    d.begin(forWriting);
    ++serial_;
    ownOpen_ = true;
    rolledBackUnasked_ = false;
}

void Connection::commit()
{
    finishReading();
    followTransaction();
    // Without this check the commit would find no transaction and return quietly, as if the work
    // had been saved. The flag is cleared first, so the loss is reported once.
    if (rolledBackUnasked_) {
        rolledBackUnasked_ = false;
        throw DatabaseError(QStringLiteral("The transaction on '%1' was rolled back before its commit").arg(alias_));
    }
    if (!inTransaction())
        return;
    driver_->commit();
    ownOpen_ = false;
    endTransaction(true);
}

void Connection::rollback()
{
    finishReading();
    followTransaction();
    // The work is already undone, which is what the caller wanted, so there is nothing to report.
    rolledBackUnasked_ = false;
    if (!inTransaction())
        return;
    driver_->rollback();
    ownOpen_ = false;
    endTransaction(false);
}

void Connection::followTransaction()
{
    // Follows only transactions begun by startTransaction.
    if (!ownOpen_ || !driver_)
        return;
    const TransactionEnd end = driver_->transactionEnd();
    if (end == TransactionEnd::Open)
        return;
    ownOpen_ = false;
    rolledBackUnasked_ = end == TransactionEnd::RolledBack;
    endTransaction(!rolledBackUnasked_);
}

void Connection::endTransaction(bool committed)
{
    // Queries need the number of the transaction that ended, so it is kept before the increment.
    // If serial_ is 5, they are told 5 and a transaction begun by a server block then runs as 6;
    // startTransaction would move on to 7.
    const std::uint64_t serial = serial_;
    // A new number for whatever transaction comes next, also one begun by a server block.
    ++serial_;
    for (Query* q : std::vector<Query*>(datasets_))
        q->transactionEnded(serial, committed);
}

std::int64_t Connection::execute(const QString& text)
{
    try {
        finishReading();
        auto statement = driver().prepare(text);
        // Steps to the end so the statement runs completely; rows it returns are discarded. The
        // change count is read before the reset.
        while (statement->step()) {
        }
        const std::int64_t n = statement->changes();
        statement->reset();
        return n;
    } catch (const DatabaseError& e) {
        throw wrapError(QStringLiteral("Error executing statement"), text, e);
    }
}

void Connection::closeDatasets()
{
    for (Query* q : std::vector<Query*>(datasets_))
        q->close();
}

void Connection::finishReading()
{
    for (Query* q : std::vector<Query*>(datasets_))
        q->readAll();
}

void Connection::attach(Query* query)
{
    // A query listed twice would be notified twice.
    if (std::find(datasets_.begin(), datasets_.end(), query) == datasets_.end())
        datasets_.push_back(query);
}

void Connection::detach(Query* query)
{
    datasets_.erase(std::remove(datasets_.begin(), datasets_.end(), query), datasets_.end());
}

} // namespace data
