/*
 * Keeps the statement that sets the current size again, then applies the new one; an empty
 * restore_ tells the destructor that nothing was changed.
 */
#include "data/store/page_cache_scope.h"

#include <vector>

#include "data/store/transaction.h"

namespace zor {

PageCacheScope::PageCacheScope(Transaction& trans, int kibibytes) : trans_(trans) {
    const SqlDialect& dialect = trans.dialect();
    if (dialect.pageCacheQuery().empty()) return;
    std::vector<PackedRow> size;
    const ColumnType text[] = {ColumnType::String};
    if (trans.query(dialect.pageCacheQuery(), {}, text, size) != 1 || !size[0].get(0)) return;
    restore_ = dialect.pageCacheSetting(*size[0].get(0));
    // A negative size counts kibibytes rather than pages.
    trans.execute(dialect.pageCacheSetting(std::to_string(-kibibytes)));
}

PageCacheScope::~PageCacheScope() {
    if (restore_.empty()) return;
    // The restoring statement runs on the same transaction, so the outcome is copied out before
    // it.
    const long code = trans_.SQLCode;
    const std::string text = trans_.SQLErrText, details = trans_.SQLErrDetails;
    trans_.execute(restore_);
    trans_.setResult(code == 0, text, details);
}

}  // namespace zor
