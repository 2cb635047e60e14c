#include "Transaction.h"

#include "Connection.h"

namespace data {

Transaction::Transaction(Connection& connection, bool forWriting)
    : connection_(connection)
{
    connection_.startTransaction(forWriting);
}

Transaction::~Transaction()
{
    if (done_)
        return;
    try {
        connection_.rollback();
    } catch (...) {
        // Nothing can be reported from here; the engine ends the transaction with the connection.
    }
}

void Transaction::commit()
{
    connection_.commit();
    done_ = true;
}

void Transaction::rollback()
{
    done_ = true;
    connection_.rollback();
}

} // namespace data
