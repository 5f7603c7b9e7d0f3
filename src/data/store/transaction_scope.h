#pragma once
// One command's writes as a scope: the transaction begins when the scope is
// made and is rolled back when the scope ends uncommitted, so every way out of
// a command (a failed statement, an early return) leaves nothing half written.
// SQLCode and SQLErrText keep the words of the statement that failed; the
// rollback never overwrites them.
#include "data/store/transaction.h"

namespace zor {

class TransactionScope {
  public:
    // Begins a transaction, or joins the one already open (whose owner then
    // commits or rolls back: this scope does neither).
    explicit TransactionScope(Transaction& trans);
    ~TransactionScope();
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

    // False when the transaction could not begin (SQLErrText tells why).
    bool begun() const { return begun_; }
    // Commits a transaction this scope began. A failed commit is ended by the
    // transaction itself and keeps the database's words; it is not rolled back
    // a second time. A joined scope leaves the commit to the owner (true).
    bool commit();

  private:
    Transaction& trans_;
    bool begun_ = false;
    bool owner_ = false;  // this scope began the transaction and must end it
};

}  // namespace zor
