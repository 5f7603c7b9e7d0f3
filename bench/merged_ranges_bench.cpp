// The import of a 20,000-row xlsx whose sheet names merged ranges many
// times: one range over the whole list written N times, and N ranges that
// overlap each other, as some exports write them (a 3 MB sheet of copies took
// 57 s and 16.8 GB before the ranges were turned into runs of cells). The
// time and memory should stay those of the import without them.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "exchange/student_import.h"
#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRows = 20000;

// `copies` copies of A2:B20001 and `copies` ranges A{k}:L{k+999} (k from 2).
std::string makeWorkbook(int copies) {
    std::string sheet = "<worksheet><sheetData>";
    for (int r = 1; r <= kRows + 1; ++r) {
        sheet += "<row r=\"" + std::to_string(r) + "\">";
        for (int c = 0; c < 12; ++c) sheet += "<c><v>" + std::to_string(r * 12 + c) + "</v></c>";
        sheet += "</row>";
    }
    sheet += "</sheetData><mergeCells>";
    const std::string whole = "<mergeCell ref=\"A2:B" + std::to_string(kRows + 1) + "\"/>";
    for (int k = 0; k < copies; ++k) sheet += whole;
    for (int k = 0; k < copies; ++k) {
        const int first = 2 + k % kRows;
        sheet += "<mergeCell ref=\"A" + std::to_string(first) + ":L" + std::to_string(first + 999) +
                 "\"/>";
    }
    sheet += "</mergeCells></worksheet>";
    const std::string path =
        (fs::temp_directory_path() / ("zor-merged-bench-" + std::to_string(::getpid()) + "-" +
                                      std::to_string(copies) + ".xlsx"))
            .string();
    const std::vector<zor::test::ZipPart> parts = {
        {"[Content_Types].xml",
         R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)"},
        {"xl/workbook.xml",
         R"(<workbook xmlns:r="r"><sheets><sheet name="s" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)"},
        {"xl/worksheets/sheet1.xml", sheet},
    };
    return zor::test::writeZip(path, parts) ? path : std::string();
}

void BM_ImportWithMergedCopies(benchmark::State& state) {
    const std::string path = makeWorkbook(static_cast<int>(state.range(0)));
    if (path.empty()) {
        state.SkipWithError("cannot write the workbook");
        return;
    }
    std::size_t rows = 0;
    for (auto _ : state) {
        zor::StudentImport got = zor::importStudentFile(path);
        if (!got.error.empty()) {
            state.SkipWithError(got.error.c_str());
            break;
        }
        rows = got.rows.size();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["rows"] = double(rows);
    state.counters["file_mb"] = double(fs::file_size(path)) / 1e6;
    state.counters["peak_mb"] = double(usage.ru_maxrss) / 1024.0;
    fs::remove(path);
}
BENCHMARK(BM_ImportWithMergedCopies)->Arg(0)->Arg(1000)->Arg(60000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
