#pragma once
// The message of a failed write: the command's own words, then on a second
// line the database's reason (which identity number is already stored, ...).
#include <string>
#include <string_view>

#include "app/operator.h"
#include "data/store/store_fault.h"
#include "data/store/transaction.h"

namespace zor {

inline std::string withReason(std::string_view text, std::string_view reason) {
    std::string message(text);
    if (!reason.empty()) message.append("\n").append(reason);
    return message;
}

// A failed write through `trans`: its words (already the operator's) under
// the command's, the driver's own words as the details.
inline void reportWriteFailure(Operator& op, std::string_view text, const Transaction& trans) {
    op.failure("", withReason(text, trans.SQLErrText), trans.SQLErrDetails);
}

// A failed read through `trans`: its cause named in the operator's words
// (locked, damaged, gone, ...) under the command's, the driver's as the details.
inline void reportReadFailure(Operator& op, std::string_view text, const Transaction& trans) {
    const ReadFailure failure = storeReadFailure(trans.dialect(), trans.SQLErrText);
    op.failure("", withReason(text, failure.text), failure.details);
}

}  // namespace zor
