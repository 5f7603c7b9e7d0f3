// The delimited-text reader against the minimal C parser of csv_minimal.c on
// the same file, in the same run, best of RUNS each (file in the page cache):
//   csv_reader_bench FILE.csv [RUNS]
// prints rows, both times and the ratio. Target: at most 2 times the C parser
// on 100,000 rows, in UTF-8 and in GB18030. Both sides hand over the same
// rows: the counts of rows, fields and (for UTF-8) bytes are printed and
// compared.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "csv_minimal.h"
#include "exchange/text/csv_reader.h"

namespace {

// Touches every cell the reader hands over, as a real sink would.
class CountingSink : public zor::SheetSink {
  public:
    bool row(std::uint32_t, std::span<zor::Cell> cells) override {
        ++rows;
        fields += cells.size();
        for (const auto& c : cells) bytes += c.text.size();
        return true;
    }
    std::size_t rows = 0, fields = 0, bytes = 0;
};

template <typename F>
double bestOf(int runs, F f) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (s < best) best = s;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: csv_reader_bench FILE.csv [RUNS]\n");
        return 1;
    }
    const std::string path = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    CountingSink zorCounts;
    csv_minimal_counts cCounts{};
    std::string fault;
    const double zor = bestOf(runs, [&] {
        CountingSink sink;
        const zor::ReadOutcome r = zor::readDelimitedText(path, sink, {});
        if (!r.fault.empty()) fault = r.fault;
        zorCounts = sink;
    });
    const double c = bestOf(runs, [&] {
        csv_minimal_counts counts{};
        if (csv_minimal_parse(path.c_str(), ',', &counts) != 0) fault = "C parser: cannot read";
        cCounts = counts;
    });
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        return 2;
    }
    // The reader leaves out empty lines and the empty cells that end a row; the
    // bench files have neither.
    const bool sameRows = zorCounts.rows == cCounts.records && zorCounts.fields == cCounts.fields;
    std::printf(
        "rows %zu fields %zu bytes %zu (C parser %zu %zu %zu%s) zor %.4f s  C %.4f s  ratio %.2f\n",
        zorCounts.rows, zorCounts.fields, zorCounts.bytes, cCounts.records, cCounts.fields,
        cCounts.bytes, sameRows ? "" : ", NOT THE SAME ROWS", zor, c, zor / c);
    return sameRows ? 0 : 3;
}
