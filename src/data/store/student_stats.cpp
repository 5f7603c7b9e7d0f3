/*
 * Counts the stored students by one or two columns and lays the result out as a table with totals.
 * The store runs one grouped query, its rows are collected as raw groups, and those are merged by
 * the label they show, put in order and summed into cells. Title and grid then only format the
 * finished table. The order of the `by` columns ties the steps together: it fixes the query's
 * columns, the index of each group value, and which grouping forms the rows.
 */
#include "data/store/student_stats.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include "data/rows/chinese_order.h"
#include "data/store/transaction.h"
#include "data/tables/schema.h"
#include "data/text/value.h"

namespace zor {

namespace {

// `column` is used as an index unchecked, so the -1 of countableColumnNamed must be turned away
// before it gets here.
std::string_view nameOf(int column) {
    return kStudentColumns[static_cast<std::size_t>(column)].name;
}

// What a group is shown as: "（空）" for a blank value, a code by its display text.
std::string labelOf(int column, const std::optional<std::string>& stored) {
    // Nulls have to leave here, because the next line dereferences the value.
    if (isBlank(stored)) return std::string(kNoValueLabel);
    return std::string(displayText(column, trimSpaces(*stored)));
}

// The groups' labels in the table's order: the code list's texts in its
// order, then the others in the Chinese order, "（空）" last.
std::vector<std::string> orderedLabels(int column, std::vector<std::string> labels) {
    const std::span<const CodeValue> codes = codeValues(column);
    // With two codes the ranks are 0 and 1 for the codes, 2 for all other texts and 3 for the
    // blank label, so the sort key matters only among the other texts.
    auto rank = [&](const std::string& label) -> std::size_t {
        if (label == kNoValueLabel) return codes.size() + 1;
        for (std::size_t i = 0; i < codes.size(); ++i)
            if (codes[i].display == label) return i;
        return codes.size();
    };
    std::vector<std::pair<std::string, std::string>> keyed;  // (sort key, label)
    keyed.reserve(labels.size());
    // The key is worked out once per label instead of in each comparison. std::move is only a cast
    // here, so chineseSortKey still reads the full text before the pair takes it over.
    for (std::string& l : labels) keyed.emplace_back(chineseSortKey(l), std::move(l));
    std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        const std::size_t ra = rank(a.second), rb = rank(b.second);
        if (ra != rb) return ra < rb;
        // Labels with equal keys fall back on their own text, which keeps the order the same from
        // run to run.
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    std::vector<std::string> out;
    out.reserve(keyed.size());
    for (auto& k : keyed) out.push_back(std::move(k.second));
    return out;
}

// Where each label stands in `labels`.
std::map<std::string, std::size_t> positions(const std::vector<std::string>& labels) {
    std::map<std::string, std::size_t> at;
    for (std::size_t i = 0; i < labels.size(); ++i) at.emplace(labels[i], i);
    return at;
}

}  // namespace

int countableColumnNamed(std::string_view name) {
    for (const int c : kCountableColumns)
        if (nameOf(c) == name) return c;
    return -1;
}

std::string StudentCounts::title() const {
    std::string t = "学生人数统计（按";
    for (std::size_t i = 0; i < by.size(); ++i) {
        if (i) t += "、";
        t += nameOf(by[i]);
    }
    return t + "）";
}

std::vector<std::vector<std::string>> StudentCounts::grid() const {
    std::vector<std::vector<std::string>> g;
    if (by.empty()) return g;  // nothing counted
    std::vector<std::string> header;
    std::string corner(nameOf(by.front()));
    if (by.size() > 1) corner += "＼" + std::string(nameOf(by[1]));
    header.push_back(std::move(corner));
    header.insert(header.end(), columnLabels.begin(), columnLabels.end());
    // With one grouping a totals column would merely repeat the single count column, so it appears
    // for two only.
    const bool totalsColumn = by.size() > 1;
    if (totalsColumn) header.emplace_back(kTotalLabel);
    g.push_back(std::move(header));
    for (std::size_t r = 0; r < rowLabels.size(); ++r) {
        std::vector<std::string> row{rowLabels[r]};
        for (const std::int64_t n : cells[r]) row.push_back(std::to_string(n));
        if (totalsColumn) row.push_back(std::to_string(rowTotals[r]));
        g.push_back(std::move(row));
    }
    std::vector<std::string> totals{std::string(kTotalLabel)};
    for (const std::int64_t n : columnTotals) totals.push_back(std::to_string(n));
    if (totalsColumn) totals.push_back(std::to_string(total));
    g.push_back(std::move(totals));
    return g;
}

// `by` must not be empty, or the statement would start "SELECT , COUNT(*)". The count comes last,
// where countStudents looks for it.
std::string groupedCountSql(std::span<const int> by, const SqlDialect& dialect) {
    std::string names;
    for (std::size_t i = 0; i < by.size(); ++i) {
        if (i) names += ", ";
        names += dialect.quoted(nameOf(by[i]));
    }
    return "SELECT " + names + ", COUNT(*) FROM " + dialect.quoted(studentTable().name) +
           " GROUP BY " + names;
}

StudentCounts tabulate(std::span<const int> by, std::span<const StoredGroup> groups) {
    StudentCounts t;
    t.by.assign(by.begin(), by.end());
    const bool two = by.size() > 1;
    // Stored values that show alike (a code and its display text, texts apart
    // only in spaces) count together.
    std::map<std::pair<std::string, std::string>, std::int64_t> merged;
    std::set<std::string> rows, columns;
    for (const StoredGroup& g : groups) {
        std::string r = labelOf(by[0], g.values[0]);
        std::string c = two ? labelOf(by[1], g.values[1]) : std::string(kCountLabel);
        rows.insert(r);
        columns.insert(c);
        // Groups of 3 and 4 students whose labels agree add up to 7 here. The labels are moved
        // only now, after both sets have taken their copies.
        merged[{std::move(r), std::move(c)}] += g.count;
    }
    t.rowLabels = orderedLabels(by[0], {rows.begin(), rows.end()});
    t.columnLabels = two ? orderedLabels(by[1], {columns.begin(), columns.end()})
                         : std::vector<std::string>{std::string(kCountLabel)};
    t.cells.assign(t.rowLabels.size(), std::vector<std::int64_t>(t.columnLabels.size(), 0));
    t.rowTotals.assign(t.rowLabels.size(), 0);
    t.columnTotals.assign(t.columnLabels.size(), 0);
    const auto rowAt = positions(t.rowLabels);
    const auto columnAt = positions(t.columnLabels);
    // The positions come from the same labels as the merged keys, so at() finds each one. Every
    // count is added to its cell, its row, its column and the grand total, which keeps the four in
    // agreement.
    for (const auto& [key, n] : merged) {
        const std::size_t r = rowAt.at(key.first);
        const std::size_t c = columnAt.at(key.second);
        t.cells[r][c] += n;
        t.rowTotals[r] += n;
        t.columnTotals[c] += n;
        t.total += n;
    }
    return t;
}

bool countStudents(Transaction& trans, std::span<const int> by, StudentCounts& out) {
    // The extra entry is for the count, which is fetched as text like the rest and parsed below.
    std::vector<ColumnType> types(by.size() + 1, ColumnType::String);
    std::vector<StoredGroup> groups;
    const long n = trans.query(
        groupedCountSql(by, trans.dialect()), {}, types, [&](std::span<const TextView> cells) {
            StoredGroup g;
            for (std::size_t i = 0; i < by.size(); ++i) g.values[i] = toText(cells[i]);
            // A null count, or one that does not parse, leaves the group's count at 0.
            if (const TextView count = cells[by.size()])
                std::from_chars(count->data(), count->data() + count->size(), g.count);
            groups.push_back(std::move(g));
        });
    // `out` is left as it was when the query fails.
    if (n < 0) return false;
    out = tabulate(by, groups);
    return true;
}

}  // namespace zor
