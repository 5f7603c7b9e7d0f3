#pragma once
// The chart beside the statistics table: bars for one grouping, bars stacked
// by the second grouping's groups for two; the first grouping's groups along
// the bottom (without the totals). Its labels are set in a Chinese font and
// are never shortened: crowded ones turn aslant instead.
class QChart;

namespace zor {

struct StudentCounts;

// A new chart of the counts; the caller owns it.
QChart* makeCountChart(const StudentCounts& counts);

}  // namespace zor
