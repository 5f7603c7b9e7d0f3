// The reader on a machine that lets the process use two CPUs: the worker
// pool then has two threads. Its own program, so that the mask is set before
// the pool's first use.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

#include "exchange/workbook_reader.h"
#include "parallel/worker_pool.h"
#include "support/zip_builder.h"

namespace zor {
namespace {

// A sheet read in blocks whose cells name strings far ahead of the strings'
// own read, the strings (large enough to be read alongside) in blocks too:
// the sheet's blocks wait on the pool's two threads for strings whose blocks
// queue behind them, and the strings' reader makes those itself. Read as on
// one parser, and never stuck.
TEST(XlsxOnTwoCpus, BlocksWaitingForStringsNeverStopTheRead) {
    cpu_set_t allowed, two;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    if (CPU_COUNT(&allowed) < 2) GTEST_SKIP() << "one CPU: the strings are not read in blocks";
    CPU_ZERO(&two);
    for (int cpu = 0, set = 0; set < 2; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &two);
            ++set;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);

    constexpr int kStrings = 150000, kRows = 20000;
    std::string sst = R"(<?xml version="1.0" encoding="UTF-8"?><sst count="1">)";
    for (int i = 0; i < kStrings; ++i)
        sst += "<si><t>河南省郑州市文化路" + std::to_string(i) + "号</t></si>";
    sst += "</sst>";
    std::string sheet = "<worksheet><sheetData>";
    for (int r = 1; r <= kRows; ++r)
        sheet += "<row r=\"" + std::to_string(r) + "\"><c t=\"s\"><v>" +
                 std::to_string(kStrings - 1 - (r * 7) % kStrings) + "</v></c><c><v>" +
                 std::to_string(r) + "</v></c></row>\n";
    sheet += "</sheetData></worksheet>";
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("zor-two-cpus-" + std::to_string(::getpid()) + ".xlsx"))
                                 .string();
    auto parts = test::oneSheetWorkbook("xl/worksheets/sheet1.xml", sheet);
    parts.push_back({"xl/sharedStrings.xml", sst});
    ASSERT_TRUE(test::writeZip(path, parts));

    SheetReadOptions inBlocks;
    inBlocks.threadBlockBytes = 1024;
    auto read = std::async(std::launch::async, [&] { return readActiveSheet(path, inBlocks); });
    if (read.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
        ADD_FAILURE() << "the read in blocks is stuck";
        std::_Exit(1);  // the reading thread cannot be stopped
    }
    const SheetRows blocks = read.get();
    EXPECT_EQ(WorkerPool::shared().threads(), 2u);
    SheetReadOptions oneParser;
    oneParser.threadBlockBytes = 0;
    const SheetRows single = readActiveSheet(path, oneParser);
    std::filesystem::remove(path);
    ASSERT_EQ(blocks.error, "");
    ASSERT_EQ(blocks.rows.size(), std::size_t(kRows));
    ASSERT_EQ(single.rows.size(), std::size_t(kRows));
    for (std::size_t r = 0; r < single.rows.size(); ++r) {
        ASSERT_EQ(blocks.rows[r].size(), single.rows[r].size()) << r;
        for (std::size_t c = 0; c < single.rows[r].size(); ++c)
            ASSERT_EQ(blocks.rows[r][c].text, single.rows[r][c].text) << r;
    }
    EXPECT_EQ(blocks.rows[kRows - 1][0].text,
              "河南省郑州市文化路" + std::to_string(kStrings - 1 - (kRows * 7) % kStrings) + "号");
}

}  // namespace
}  // namespace zor
