#pragma once
// Departments brought over from another database: those not yet in 表2 are
// inserted in the order given, in one transaction.
#include <cstddef>
#include <span>
#include <string>

namespace zor {

class Transaction;

struct DepartmentsAdded {
    bool ok = false;
    std::size_t added = 0;  // departments inserted
    std::string reason;     // why it failed (the database's words); nothing was inserted then
};

// Inserts each of `names` that 表2 does not hold yet (and that came earlier
// in `names`), keeping their order; blanks are left out.
DepartmentsAdded addMissingDepartments(Transaction& trans, std::span<const std::string> names);

}  // namespace zor
