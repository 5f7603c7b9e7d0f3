#pragma once
// At start-up, a zor.mdb in the working directory that is an Access database
// (the earlier installation's) is offered for conversion into the system's
// own store instead of being refused.
#include <string>

#include "data/text/date.h"

namespace zor {

class Operator;

// Asks the operator; on 是 converts (access_migration.h) and tells the counts.
// True when zor.mdb is now the system's store and the start goes on; false
// when the run should end (否, an unreadable file, a failed conversion —
// zor.mdb is then as it was).
bool offerAccessConversion(const std::string& databasePath, Operator& op,
                           const Date& today = localToday());

}  // namespace zor
