#include "exchange/workbook_reader.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "exchange/text/csv_reader.h"
#include "exchange/xls/cfb_container.h"
#include "exchange/xls/xls_workbook_reader.h"
#include "exchange/xlsx/xlsx_reader.h"

namespace zor {

std::string fileFault(const std::string& path, std::string_view fault) {
    return "文件“" + path + "”" + std::string(fault);
}

std::string fileFault(const std::string& path, ReadFault fault) {
    return fileFault(path, faultText(fault));
}

WorkbookFormat detectWorkbookFormat(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) return WorkbookFormat::Unreadable;
    char head[8] = {};
    std::size_t got = std::fread(head, 1, sizeof head, f.get());
    std::string_view start(head, got);
    if (got == 0) return WorkbookFormat::Empty;
    if (got >= 4 && std::memcmp(head, "PK\x03\x04", 4) == 0) return WorkbookFormat::Xlsx;
    // A compound file cut short within its signature is still one, a damaged one.
    if (got >= 4 && xls::kCompoundFileSignature.substr(0, got) == start) return WorkbookFormat::Xls;
    // Excel 2.x-4.0 worksheets are bare BIFF records, no container.
    if (xls::looksLikeBareBiff(start)) return WorkbookFormat::Xls;
    return WorkbookFormat::DelimitedText;
}

namespace {
ReadOutcome readByFormat(const std::string& path, SheetSink& sink,
                         const SheetReadOptions& options) {
    switch (detectWorkbookFormat(path)) {
        case WorkbookFormat::Xlsx:
            return readXlsxActiveSheet(path, sink, options);
        case WorkbookFormat::Xls:
            return readXlsActiveSheet(path, sink, options);
        case WorkbookFormat::DelimitedText:
            return readDelimitedText(path, sink, options);
        case WorkbookFormat::Empty:
            return ReadOutcome::failed(fileFault(path, ReadFault::Empty));
        case WorkbookFormat::Unreadable:
            break;
    }
    return ReadOutcome::failed(fileFault(path, ReadFault::CannotOpen));
}
}  // namespace

ReadOutcome readActiveSheet(const std::string& path, SheetSink& sink,
                            const SheetReadOptions& options) {
    try {
        return readByFormat(path, sink, options);
    } catch (const std::bad_alloc&) {
        return ReadOutcome::failed(fileFault(path, ReadFault::OutOfMemory));
    }
}

namespace {

class CollectingSink : public SheetSink {
  public:
    explicit CollectingSink(SheetRows& out) : out_(out) {}
    bool row(std::uint32_t sheetRow, std::span<Cell> cells) override {
        out_.rows.emplace_back(std::make_move_iterator(cells.begin()),
                               std::make_move_iterator(cells.end()));
        out_.sheetRows.push_back(sheetRow);
        return true;
    }
    void merged(const MergedRange& m) override {
        for (std::size_t i = 0; i < out_.rows.size(); ++i) {
            std::uint32_t r = out_.sheetRows[i];
            if (r < m.firstRow || r > m.lastRow) continue;
            auto& cells = out_.rows[i];
            for (std::uint32_t c = m.firstColumn; c <= m.lastColumn && c < cells.size(); ++c)
                if (r != m.firstRow || c != m.firstColumn) cells[c] = Cell{};
        }
    }

  private:
    SheetRows& out_;
};

}  // namespace

SheetRows readActiveSheet(const std::string& path, const SheetReadOptions& options) {
    SheetRows out;
    CollectingSink sink(out);
    ReadOutcome r = readActiveSheet(path, sink, options);
    if (!r.fault.empty()) {
        out = SheetRows{};
        out.error = std::move(r.fault);
    }
    return out;
}

}  // namespace zor
