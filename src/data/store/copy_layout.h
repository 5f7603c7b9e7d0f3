#pragma once
// The line of COPY's text format a save sends for each new row: the columns
// an insert writes (pending_writer.h) in its order, dates as the insert gives
// them ("yyyy-MM-dd HH:mm:ss", blank as null).
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/store/views.h"
#include "data/text/value.h"

namespace zor {

class SqlDialect;
struct PendingWrite;

class CopyLayout {
  public:
    // nullopt when the view lacks a column the insert writes.
    static std::optional<CopyLayout> of(const ViewDef& def, const PendingWrite& what,
                                        const SqlDialect& dialect);
    // COPY "表1" ("系", ...) FROM STDIN
    const std::string& sql() const { return sql_; }
    // Appends the line of a row whose cells (in the view's order) are `cells`;
    // false, the line then partly written, when a date cell holds no date.
    bool appendRow(std::string& line, std::span<const TextView> cells) const;

  private:
    std::vector<int> positions_;
    std::vector<bool> dates_;
    std::string sql_;
};

}  // namespace zor
