#pragma once

namespace data {

class Connection;

// Scope of a transaction: begins in the constructor (failing when one is already open), rolls
// back in the destructor unless committed. The destructor never throws.
class Transaction {
public:
    explicit Transaction(Connection& connection, bool forWriting = true);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();
    bool isDone() const { return done_; }

private:
    Connection& connection_;
    bool done_ = false;
};

} // namespace data
