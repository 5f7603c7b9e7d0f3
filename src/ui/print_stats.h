#pragma once
// Prints the statistics of the students: the heading (title and date) on
// every page, the table (its header row shaded, the totals in bold, the
// header row again on every page it runs to) and the chart below the table,
// or on a page of its own when too little room is left.
class QPagedPaintDevice;

namespace zor {

struct PrintHeading;
struct StudentCounts;

// Returns the number of pages printed, 0 when the device could not be painted
// on. Runs on the window's thread (the chart is drawn as the window draws it).
int printStudentCounts(const StudentCounts& counts, QPagedPaintDevice& device,
                       const PrintHeading& heading);

}  // namespace zor
