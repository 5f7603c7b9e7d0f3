/*
 * Ties one command's writes to an object's lifetime. The outermost scope begins the transaction
 * and alone ends it; a scope made while one is open ends nothing.
 */
#include "data/store/transaction_scope.h"

#include <string>

namespace zor {

TransactionScope::TransactionScope(Transaction& trans) : trans_(trans) {
    if (trans_.inTransaction()) {
        begun_ = true;
        return;
    }
    begun_ = trans_.begin();
    owner_ = begun_;
}

TransactionScope::~TransactionScope() {
    if (!owner_) return;
    // Copied first, because the rollback is an operation too and reports through the same members.
    const long code = trans_.SQLCode;
    const std::string reason = trans_.SQLErrText;
    const std::string details = trans_.SQLErrDetails;
    trans_.rollback();
    trans_.SQLCode = code;
    trans_.SQLErrText = reason;
    trans_.SQLErrDetails = details;
}

bool TransactionScope::commit() {
    if (!begun_) return false;
    if (!owner_) return true;
    // Whatever the outcome, the transaction has ended.
    owner_ = false;
    return trans_.commit();
}

}  // namespace zor
