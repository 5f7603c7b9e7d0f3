/*
 * Chooses a reader by probing the file's content, then lets that reader push rows into the
 * caller's sink; a failure comes back as a message naming the path. The second readActiveSheet
 * runs the first with a sink that gathers the rows in memory. Merged ranges arrive after the rows,
 * so their cells are emptied only when the read ends without a fault.
 */
#include "exchange/workbook_reader.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "exchange/file_probe.h"
#include "exchange/import_formats.h"
#include "exchange/merged_cells.h"

namespace zor {

std::string fileFault(const std::string& path, std::string_view fault) {
    return "文件“" + path + "”" + std::string(fault);
}

std::string fileFault(const std::string& path, ReadFault fault) {
    return fileFault(path, faultText(fault));
}

namespace {
ReadOutcome readByFormat(const std::string& path, SheetSink& sink,
                         const SheetReadOptions& options) {
    const ImportFormat* format = nullptr;
    {
        FileProbe file(path);  // closed before the read opens the file again
        if (!file.opened()) return ReadOutcome::failed(fileFault(path, ReadFault::CannotOpen));
        format = recogniseFormat(file);
    }
    if (!format) return ReadOutcome::failed(fileFault(path, ReadFault::Empty));
    // A format can be recognised and still have no reader; its own refusal then gives the reason.
    if (!format->read) return ReadOutcome::failed(fileFault(path, format->refusal));
    return format->read(path, sink, options);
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

// Leaves newBlock() at its null default, so rows come one by one through row(), in sheet order.
class CollectingSink : public SheetSink {
  public:
    explicit CollectingSink(SheetRows& out) : out_(out) {}
    bool row(std::uint32_t sheetRow, std::span<Cell> cells) override {
        out_.rows.emplace_back(std::make_move_iterator(cells.begin()),
                               std::make_move_iterator(cells.end()));
        // Grows in step with rows: if the file holds only sheet rows 1 and 4, indexes 0 and 1 map
        // to 1 and 4.
        out_.sheetRows.push_back(sheetRow);
        return true;
    }
    void merged(const MergedRange& m) override { merged_.add(m); }

    // Empties the merged cells, once all rows are in.
    void finish() {
        std::size_t widest = 0;
        for (const auto& cells : out_.rows) widest = std::max(widest, cells.size());
        merged_.emptyRows(
            out_.rows.size(), static_cast<std::uint32_t>(widest),
            [&](std::size_t i) { return out_.sheetRows[i]; },
            [&](std::size_t i, std::uint32_t c) {
                // Rows differ in length: in a row of 3 cells, column 5 is already absent.
                if (c < out_.rows[i].size()) out_.rows[i][c] = Cell{};
            });
    }

  private:
    SheetRows& out_;
    MergedCells merged_;
};

}  // namespace

SheetRows readActiveSheet(const std::string& path, const SheetReadOptions& options) {
    SheetRows out;
    CollectingSink sink(out);
    ReadOutcome r = readActiveSheet(path, sink, options);
    if (r.fault.empty()) sink.finish();
    if (!r.fault.empty()) {
        // Drops rows gathered before the fault, so an error never comes with a partial sheet.
        out = SheetRows{};
        out.error = std::move(r.fault);
    }
    return out;
}

}  // namespace zor
