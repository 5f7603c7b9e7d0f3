#pragma once
// One complete, valid student as the tests and benchmarks build it: a sample
// value for every column of 表1, in table order, with the cells a case needs
// of its own set by column. A column added to the table without a sample here
// stops the build, so no test row silently leaves it out.
#include <array>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/tables/table_columns.h"
#include "data/text/value.h"

namespace zor::test {

struct SampleValue {
    std::string_view column;
    std::string_view value;
};

// A student born 2000-05-06 with a valid 18-character identity number.
inline constexpr std::array kSampleStudent{
    SampleValue{"系", "数学系"},
    SampleValue{"年级", "2023"},
    SampleValue{"姓名", "张三"},
    SampleValue{"性别", "1"},
    SampleValue{"身份证号", "410105200005060011"},
    SampleValue{"出生日期", "2000-05-06"},
    SampleValue{"入学年月", "202309"},
    SampleValue{"毕业年月", "202707"},
    SampleValue{"家庭住址", "郑州市金水路1号"},
    SampleValue{"户口所在地", "1"},
    SampleValue{"低保标志", "0"},
    SampleValue{"缴费年限", "3"},
};

// Whether every column has its sample, in table order.
constexpr bool samplesFollowTheTable() {
    if (kSampleStudent.size() != kStudentColumns.size()) return false;
    for (std::size_t c = 0; c < kStudentColumns.size(); ++c)
        if (kSampleStudent[c].column != kStudentColumns[c].name) return false;
    return true;
}
static_assert(samplesFollowTheTable(), "every student column needs its sample value here");

// One cell to set: the column (col::k…) and its value (nullopt for null).
using StudentCell = std::pair<int, Text>;

// The sample student with `cells` set over it.
inline std::vector<Text> studentRow(std::initializer_list<StudentCell> cells = {}) {
    std::vector<Text> row;
    row.reserve(kSampleStudent.size());
    for (const SampleValue& s : kSampleStudent) row.emplace_back(std::string(s.value));
    for (const auto& [column, value] : cells) {
        if (column < 0 || static_cast<std::size_t>(column) >= row.size())
            throw std::out_of_range("studentRow: no such column");
        row[static_cast<std::size_t>(column)] = value;
    }
    return row;
}

// The identity number of the numbered student `n` (0 <= n < 9000): one of its
// own for each n, without a valid check character (the store takes it as it is).
inline std::string numberedStudentId(int n) { return "41010520000506" + std::to_string(1000 + n); }

// The sample student numbered `n`: named 学生n, with numberedStudentId(n).
inline std::vector<Text> numberedStudent(int n) {
    return studentRow(
        {{col::kName, "学生" + std::to_string(n)}, {col::kPeopleId, numberedStudentId(n)}});
}

}  // namespace zor::test
