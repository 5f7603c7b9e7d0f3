// Every input with which a fuzz harness found a fault, replayed through the
// same check (tests/fuzz/fuzz_checks.h) in the normal build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "fuzz_checks.h"

namespace zor::fuzz {
namespace {

namespace fs = std::filesystem;

// Feeds stored inputs back to the check of the harness they belong to. Each harness name is also
// the name of its folder under the fixtures, and each entry there is read as raw bytes and handed
// over whole. A check answers with an empty string when the input passes, and otherwise with the
// text that the failure shows beside the path.
TEST(FuzzFindings, EveryFoundInputPassesItsCheck) {
    const std::pair<const char*, std::function<std::string(std::string_view)>> harnesses[] = {
        {"fuzz_xlsx_bytes", checkXlsxBytes},           {"fuzz_xlsx_parts", checkXlsxParts},
        {"fuzz_text_import", checkTextImport},         {"fuzz_xls_container", checkXlsContainer},
        {"fuzz_xls_records", checkXlsRecords},         {"fuzz_tsv_round_trip", checkTsvRoundTrip},
        {"fuzz_peopleid", checkPeopleIdProperties},    {"fuzz_xlsx_markup", checkXlsxPlainMarkup},
        {"fuzz_access_bytes", checkAccessBytes},       {"fuzz_web_page", checkWebPage},
        {"fuzz_spreadsheet_xml", checkSpreadsheetXml}, {"fuzz_ods_bytes", checkOdsBytes},
    };
    int replayed = 0;
    for (const auto& [name, check] : harnesses) {
        const fs::path dir = fs::path(ZOR_FIXTURES) / "fuzz" / name;
        // A harness without stored inputs has no folder, which is no failure.
        if (!fs::is_directory(dir)) continue;
        for (const auto& e : fs::directory_iterator(dir)) {
            std::ifstream in(e.path(), std::ios::binary);
            const std::string input{std::istreambuf_iterator<char>(in), {}};
            EXPECT_EQ(check(input), "") << e.path();
            ++replayed;
        }
    }
    // Since absent folders are skipped, a wrong fixture path would otherwise pass with nothing
    // replayed.
    EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace zor::fuzz
