/*
 * Feeds fuzz input to the HTML, SpreadsheetML and ODS sheet readers and returns a description of
 * what went wrong, or an empty string. Each entry function hands its file to check(), which reads
 * it twice, once in full and once limited to twelve columns. The sinks turn both reads into text
 * that can be compared.
 */
#include <string>
#include <vector>

#include "data/text/text_codec.h"
#include "exchange/html/html_reader.h"
#include "exchange/ods/ods_reader.h"
#include "exchange/spreadsheetml/spreadsheetml_reader.h"
#include "fuzz_checks.h"
#include "fuzz_support.h"

namespace zor::fuzz {

namespace {

// The rows' cells of the first `columns` columns (0: all), one line a row.
class ColumnsSink : public SheetSink {
  public:
    explicit ColumnsSink(std::size_t columns) : columns_(columns) {}
    bool row(std::uint32_t sheetRow, std::span<Cell> cells) override {
        // Trailing empty cells do not count: 15 cells cut to 12, with the 11th and 12th empty,
        // give n = 10, like a row delivered with ten.
        std::size_t n = columns_ ? std::min(columns_, cells.size()) : cells.size();
        while (n > 0 && cells[n - 1].kind == Cell::Kind::Empty) --n;
        for (const Cell& c : cells)
            if (!isValidUtf8(c.text))
                broken = "a cell that is no UTF-8 in row " + std::to_string(sheetRow);
        // A row filled only from column 13 on leaves no line, as the limited read may not deliver
        // it.
        if (n == 0) return true;
        text += std::to_string(sheetRow) + ":";
        for (std::size_t i = 0; i < n; ++i) text += cells[i].text + "|";
        text += '\n';
        return true;
    }
    std::string text, broken;

  private:
    std::size_t columns_;
};

using Reader = ReadOutcome (*)(const std::string&, SheetSink&, const SheetReadOptions&);

std::string check(std::string_view input, const InputFile& file, Reader read) {
    file.write(input);
    ColumnsSink all(12), twelve(0);  // the full read cut to twelve; the read of twelve
    const ReadOutcome full = read(file.path(), all, {});
    if (std::string fault = refusalWithoutName(full.fault, file.path()); !fault.empty())
        return fault;
    SheetReadOptions options;
    options.maxColumns = 12;
    const ReadOutcome cut = read(file.path(), twelve, options);
    if (!all.broken.empty()) return all.broken;
    // After a refusal a sink may hold only part of the rows, so the texts count only when both
    // reads succeed.
    if (full.fault.empty() && cut.fault.empty() && all.text != twelve.text)
        return "twelve columns read differ from the full read's\n--- full\n" + all.text +
               "--- twelve\n" + twelve.text;
    return {};
}

}  // namespace

std::string checkWebPage(std::string_view input) {
    // Static: one path for the whole process, its contents replaced for each input.
    static const InputFile file("page", ".xls");
    return check(input, file, readHtmlTable);
}

std::string checkSpreadsheetXml(std::string_view input) {
    static const InputFile file("xml2003", ".xls");
    return check(input, file, readSpreadsheetXml);
}

std::string checkOdsBytes(std::string_view input) {
    static const InputFile file("ods", ".ods");
    return check(input, file, readOdsActiveSheet);
}

}  // namespace zor::fuzz
