/*
 * Streams a workbook's active sheet through a column mapping into a StudentSink. A format with its
 * own student reader gets the whole job; otherwise StudentRows stands between sheet reader and
 * sink, turning cells into fields row by row, or by blocks when the sink offers them and no
 * progress is wanted. Merged ranges come after the students, so the collecting sinks hold them and
 * apply them once the read has succeeded; a failed or cancelled read is taken back instead. The
 * head functions read the top rows, choose a mapping and preview it through the same
 * studentFields().
 */
#include "exchange/student_import.h"

#include <algorithm>
#include <array>

#include "data/tables/schema.h"
#include "exchange/column_mapping.h"
#include "exchange/import_formats.h"
#include "exchange/merged_cells.h"
#include "validation/batch_check.h"

namespace zor {

namespace {

// Reads up to maxLen digits at i into out and moves i past them, even when there are fewer than
// minLen and the result is false. At "2005/3/1" with 4 and 4 it gives 2005 and leaves i on the
// slash. The callers ask for at most four digits, so out cannot overflow.
bool digitsAt(std::string_view s, std::size_t& i, std::size_t minLen, std::size_t maxLen,
              int& out) {
    std::size_t start = i;
    out = 0;
    while (i < s.size() && i - start < maxLen && s[i] >= '0' && s[i] <= '9')
        out = out * 10 + (s[i++] - '0');
    return i - start >= minLen;
}

// Consumes one date separator: '-', '/', '.', or the given Chinese unit.
bool separatorAt(std::string_view s, std::size_t& i, std::string_view unit) {
    if (i < s.size() && (s[i] == '-' || s[i] == '/' || s[i] == '.')) {
        ++i;
        return true;
    }
    // The unit is several bytes of UTF-8, so it is compared and skipped whole. With i at the end
    // of the text substr gives an empty view, which matches no unit.
    if (s.substr(i, unit.size()) == unit) {
        i += unit.size();
        return true;
    }
    return false;
}

// Cuts the year and the month out of the ISO form: "2005-09-01" gives "2005" and "09", together
// "200509".
std::string yearMonth(const Date& d) {
    std::string day = formatIsoDay(d);  // yyyy-MM-dd
    return day.substr(0, 4) + day.substr(5, 2);
}

}  // namespace

std::optional<Date> parseTypedDate(std::string_view text) {
    std::string_view s = trimSpaces(text);
    while (!s.empty() && (s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    Date d;
    std::size_t i = 0;
    // Eight digits without separators can only be split by position: "20050301" is cut at 4 and 6
    // into 2005, 03 and 01. The results of digitsAt need no check, since the condition has shown
    // that all eight are digits.
    if (s.size() == 8 && s.find_first_not_of("0123456789") == std::string_view::npos) {
        digitsAt(s, i, 4, 4, d.year);
        digitsAt(s, i, 2, 2, d.month);
        digitsAt(s, i, 2, 2, d.day);
    } else {
        // The separators are tested independently, so "2005年3/1" is read too. The year needs four
        // digits, while month and day may have one or two.
        if (!digitsAt(s, i, 4, 4, d.year) || !separatorAt(s, i, "年") ||
            !digitsAt(s, i, 1, 2, d.month) || !separatorAt(s, i, "月") ||
            !digitsAt(s, i, 1, 2, d.day))
            return std::nullopt;
        if (s.substr(i, 3) == "日") i += 3;
        // A time of day after the date carries nothing for a birth date.
        if (i < s.size() && s[i] != ' ' && s[i] != 'T') return std::nullopt;
    }
    // So far only the number of digits was checked: a month of 13 gets as far as this line.
    if (!isValidDay(d.year, d.month, d.day)) return std::nullopt;
    return d;
}

namespace {

// The field of a cell, viewing its text or the date written into `scratch`.
TextView fieldOf(const Cell& cell, int column, std::string& scratch) {
    // The result views either the cell's text or scratch, so both must outlive it and stay
    // unchanged while it is used.
    if (cell.kind == Cell::Kind::Empty || cell.text.empty()) return std::nullopt;
    switch (kStudentColumns[static_cast<std::size_t>(column)].edit) {
        case EditStyle::Date: {
            // A real date cell is written from its date value, not from its text, which may show
            // the day in some other form.
            if (cell.kind == Cell::Kind::Date) {
                scratch = formatIsoDay(cell.date);
                return scratch;
            }
            auto d = parseTypedDate(cell.text);
            if (!d) return std::nullopt;
            scratch = formatIsoDay(*d);
            return scratch;
        }
        case EditStyle::Mask:
            // A date in a masked column is cut down to year and month; typed text goes through
            // unchanged, even if it does not fit the mask.
            if (cell.kind == Cell::Kind::Date) {
                scratch = yearMonth(cell.date);
                return scratch;
            }
            return cell.text;
        default:
            return cell.text;
    }
}

// A number cell of 16 or more digits: more than a spreadsheet keeps.
bool isLongNumber(const Cell& cell) {
    if (cell.kind != Cell::Kind::Number) return false;
    // Digits alone are counted, so a sign or a decimal point does not bring a number nearer to the
    // limit.
    return std::count_if(cell.text.begin(), cell.text.end(),
                         [](char c) { return c >= '0' && c <= '9'; }) >= 16;
}

// The fields of one sheet row under the mapping; false when none of them
// holds a value (formatted but unused rows). An unreadable birth date still
// keeps its row. With `codes`, display texts of the code columns become codes.
bool studentFields(std::span<const Cell> cells, const ColumnMapping& m, bool codes,
                   std::array<TextView, col::kStudentCount>& fields,
                   std::array<std::string, col::kStudentCount>& scratch) {
    bool any = false;
    for (std::size_t c = 0; c < fields.size(); ++c) {
        const int s = m.source[c];
        fields[c] = std::nullopt;
        // A negative source means that no sheet column feeds this field. A row may also end before
        // the mapped column, as readers can leave off empty cells at its end; the field is null in
        // both cases.
        if (s < 0 || static_cast<std::size_t>(s) >= cells.size()) continue;
        const Cell& cell = cells[static_cast<std::size_t>(s)];
        if (cell.kind == Cell::Kind::Empty || cell.text.empty()) continue;
        // Set before the conversion: a row whose one value is an unreadable date still counts as
        // filled, though its field becomes null.
        any = true;
        // Each column writes to its own scratch string, so the views of two dates in one row do
        // not overwrite each other. They hold until the next call with the same scratch.
        fields[c] = fieldOf(cell, static_cast<int>(c), scratch[c]);
        // A text for which storedCodeOf finds no code keeps its place in the field.
        if (codes && fields[c])
            if (auto code = storedCodeOf(static_cast<int>(c), *fields[c])) fields[c] = *code;
    }
    return any;
}

// Turns sheet rows into students for a StudentSink: title and header rows
// skipped, empty rows skipped, fields by the mapping, progress every 1,024 rows.
class StudentRows : public SheetSink {
  public:
    StudentRows(StudentSink& out, ImportProgress* progress, const ColumnMapping& mapping)
        : out_(out), progress_(progress), mapping_(mapping), codes_(!isPositional(mapping)) {}

    bool row(std::uint32_t sheetRow, std::span<Cell> cells) override {
        ++read_;
        // Counts sheet rows, the header and empty ones included, so that read_ compares with an
        // estimate made in sheet rows. A false from the progress stops the read.
        if (progress_ && read_ % 1024 == 0 && !progress_->progress(read_, estimate_)) return false;
        if (sheetRow <= mapping_.headerRow) return true;
        std::array<TextView, col::kStudentCount> fields{};
        if (!studentFields(cells, mapping_, codes_, fields, scratch_)) return true;
        if (!out_.student(fields, static_cast<int>(sheetRow))) return false;
        // Must follow student(): the notice concerns the student just given, and BufferedStudents
        // marks its last row on it.
        if (idWasNumber(cells)) out_.peopleIdWasNumber();
        return true;
    }

    // Rows by blocks: the students of a block made by the sink beside them.
    struct Block : SheetRowBlock {
        std::unique_ptr<SheetRowBlock> students;
        // Blocks are filled on several threads at once, so each has its own scratch strings; the
        // scratch_ of StudentRows would be overwritten by its neighbours.
        std::array<std::string, col::kStudentCount> scratch;
        std::size_t rows = 0;
        void clear() override {
            students->clear();
            rows = 0;
        }
    };
    std::unique_ptr<SheetRowBlock> newBlock() const override {
        if (progress_) return nullptr;  // progress is counted row by row
        auto students = out_.newBlock();
        // A sink without blocks makes this null as well, and the rows then come through row().
        if (!students) return nullptr;
        auto block = std::make_unique<Block>();
        block->students = std::move(students);
        return block;
    }
    void rowInto(SheetRowBlock& into, std::uint32_t sheetRow,
                 std::span<Cell> cells) const override {
        // The cast relies on the reader passing back a block that newBlock() made. Everything
        // written here goes into that block, as other threads run this method on the same object.
        auto& block = static_cast<Block&>(into);
        ++block.rows;
        if (sheetRow <= mapping_.headerRow) return;
        std::array<TextView, col::kStudentCount> fields{};
        if (!studentFields(cells, mapping_, codes_, fields, block.scratch)) return;
        // The long-number notice travels as an argument, because "the student just given" has no
        // meaning while blocks are filled side by side.
        out_.studentInto(*block.students, fields, static_cast<int>(sheetRow), idWasNumber(cells));
    }
    bool rows(SheetRowBlock& from) override {
        auto& block = static_cast<Block&>(from);
        // Here the counts of the blocks reach read_, which rowInto() may not touch.
        read_ += block.rows;
        return out_.students(*block.students);
    }

    // A range over sheet columns, told to the sink per student column that
    // comes from one of them.
    void merged(const MergedRange& m) override {
        for (std::size_t c = 0; c < mapping_.source.size(); ++c) {
            const int s = mapping_.source[c];
            // A column without a source is negative and so falls below firstColumn. Take a range
            // over sheet columns 2 to 3 from row 10: the student column fed by 2 gets it from row
            // 10, the one fed by 3 from row 9, so that its cell in row 10 is emptied too.
            if (s < static_cast<int>(m.firstColumn) || s > static_cast<int>(m.lastColumn)) continue;
            MergedRange one = m;
            one.firstColumn = one.lastColumn = static_cast<std::uint32_t>(c);
            // The first cell keeps its value only in the range's first column:
            // elsewhere the range starts a row early, where nothing is kept.
            if (s != static_cast<int>(m.firstColumn)) --one.firstRow;
            out_.merged(one);
        }
    }
    void rowEstimate(std::size_t rows) override { estimate_ = rows; }
    std::size_t read() const { return read_; }

  private:
    // Looks at the sheet's cell rather than the field, which is plain text and no longer tells a
    // number from a typed string.
    bool idWasNumber(std::span<const Cell> cells) const {
        const int id = mapping_.source[col::kPeopleId];
        return id >= 0 && static_cast<std::size_t>(id) < cells.size() &&
               isLongNumber(cells[static_cast<std::size_t>(id)]);
    }

    StudentSink& out_;
    ImportProgress* progress_;
    ColumnMapping mapping_;
    bool codes_;
    std::array<std::string, col::kStudentCount> scratch_;
    std::size_t read_ = 0;
    std::size_t estimate_ = 0;
};

// The students as vectors of texts (importStudentFile).
class CollectedStudents : public StudentSink {
  public:
    explicit CollectedStudents(StudentImport& out) : out_(out) {}

    bool student(std::span<const TextView> fields, int sourceLine) override {
        std::vector<Text> row;
        row.reserve(fields.size());
        // The views end with the call, so the texts are copied. Rows and sourceLines grow together
        // and must keep the same indexes.
        for (const TextView& f : fields) row.push_back(toText(f));
        out_.rows.push_back(std::move(row));
        out_.sourceLines.push_back(sourceLine);
        return true;
    }

    void merged(const MergedRange& m) override { merged_.add(m); }

    // Empties the merged cells; rows that merged ranges left without a value go.
    void dropEmptiedRows() {
        if (merged_.empty()) return;
        // Merged ranges speak of sheet rows, the vectors of indexes; the first function
        // translates, since skipped header and empty rows set the two apart.
        merged_.emptyRows(
            out_.rows.size(), col::kStudentCount,
            [&](std::size_t i) { return out_.sourceLines[i]; },
            [&](std::size_t i, std::uint32_t c) { out_.rows[i][c] = std::nullopt; });
        // Closes the gaps in place: w is where the next kept row goes, i the row looked at. If row
        // 1 of 0, 1, 2 is empty, row 2 moves to 1 and w ends at 2, the new size.
        std::size_t w = 0;
        for (std::size_t i = 0; i < out_.rows.size(); ++i) {
            const auto& row = out_.rows[i];
            if (std::all_of(row.begin(), row.end(), [](const Text& t) { return !t; })) continue;
            // Without this test a row already in its place would be moved onto itself, which may
            // lose its contents.
            if (w != i) {
                out_.rows[w] = std::move(out_.rows[i]);
                out_.sourceLines[w] = out_.sourceLines[i];
            }
            ++w;
        }
        out_.rows.resize(w);
        out_.sourceLines.resize(w);
    }

  private:
    StudentImport& out_;
    MergedCells merged_;
};

ReadOutcome readInto(const std::string& path, StudentRows& rows, const ColumnMapping& mapping) {
    SheetReadOptions options;
    options.maxColumns = columnsRead(mapping);
    return readActiveSheet(path, rows, options);
}

}  // namespace

// Remembers where the new rows begin, so that finish() and undo() leave the rows already in the
// buffer alone.
BufferedStudents::BufferedStudents(RowBuffer& rows) : rows_(rows), first_(rows.rowCount()) {}

bool BufferedStudents::student(std::span<const TextView> fields, int sourceLine) {
    rows_.appendRow(fields, sourceLine);
    return true;
}

void BufferedStudents::peopleIdWasNumber() {
    rows_.setReason(rows_.rowCount() - 1, std::string(kReasonIdStoredAsNumber));
}

void BufferedStudents::finish() {
    // The ranges count from the first appended row, so first_ is added on every access to the
    // buffer.
    merged_.emptyRows(
        rows_.rowCount() - first_, col::kStudentCount,
        [&](std::size_t i) { return rows_.sourceLine(first_ + i); },
        [&](std::size_t i, std::uint32_t c) {
            rows_.set(first_ + i, static_cast<int>(c), std::nullopt);
            touched_.push_back(first_ + i);
        });
    // A row with several emptied cells was noted once for each of them; sorting brings the repeats
    // together for unique to remove.
    std::sort(touched_.begin(), touched_.end());
    touched_.erase(std::unique(touched_.begin(), touched_.end()), touched_.end());
    // Only the rows left without any value go.
    std::erase_if(touched_, [&](std::size_t i) {
        // A value in any column of the buffer takes the row off the list, which then holds just
        // the rows to delete.
        for (int c = 0; c < rows_.columnCount(); ++c)
            if (rows_.get(i, c)) return true;
        return false;
    });
    rows_.deleteRows(touched_);
}

void BufferedStudents::undo() {
    // With first_ at 10 and 13 rows now, the rows 10, 11 and 12 go. This holds only while the
    // appended rows are still the last ones.
    std::vector<std::size_t> added(rows_.rowCount() - first_);
    for (std::size_t i = 0; i < added.size(); ++i) added[i] = first_ + i;
    rows_.deleteRows(added);
}

ReadOutcome readStudents(const std::string& path, StudentSink& sink, ImportProgress* progress,
                         const ColumnMapping* mapping) {
    // Such a reader maps the columns itself, so a mapping passed by the caller is not used.
    if (const ImportFormat* format = recogniseFormat(path); format && format->readStudents)
        return format->readStudents(path, sink, progress);
    const ColumnMapping m = mapping ? *mapping : positionalMapping();
    StudentRows rows(sink, progress, m);
    ReadOutcome r = readInto(path, rows, m);
    // A last report with both numbers equal shows the read as complete, even if the estimate was
    // off. Its answer is ignored: there is nothing left to cancel.
    if (r.fault.empty() && !r.cancelled && progress) progress->progress(rows.read(), rows.read());
    return r;
}

bool studentsStream(const std::string& path) {
    const ImportFormat* format = recogniseFormat(path);
    // A file that cannot be read streams: the read reports it.
    return !format || !format->mayMergeAfterRows || !format->mayMergeAfterRows(path);
}

ReadOutcome importStudentsInto(const std::string& path, RowBuffer& rows, ImportProgress* progress,
                               const ColumnMapping* mapping) {
    rows.beginBatch();
    BufferedStudents students(rows);
    ReadOutcome outcome = readStudents(path, students, progress, mapping);
    // Both ways delete rows, so they run before endBatch() and fall into the same batch as the
    // appending.
    if (!outcome.fault.empty() || outcome.cancelled)
        students.undo();
    else
        students.finish();
    rows.endBatch();
    return outcome;
}

StudentImport importStudentFile(const std::string& path, ImportProgress* progress,
                                const ColumnMapping* mapping) {
    StudentImport out;
    CollectedStudents students(out);
    ReadOutcome r = readStudents(path, students, progress, mapping);
    if (!r.fault.empty() || r.cancelled) {
        // Drops the students collected before the fault or cancel. The sink refers to this same
        // object, so it must not be given more rows after this.
        out = StudentImport{};
        out.error = std::move(r.fault);
        out.cancelled = r.cancelled;
        return out;
    }
    students.dropEmptiedRows();
    return out;
}

namespace {

// Keeps the first rows of a sheet and stops the read after them.
class HeadRows : public SheetSink {
  public:
    HeadRows(SheetHead& out, std::uint32_t rows) : out_(out), rows_(rows) {}
    bool row(std::uint32_t sheetRow, std::span<Cell> cells) override {
        // Sheet row numbers can jump over gaps, so the limit holds for the number as well as for
        // the count of rows kept.
        if (sheetRow > rows_) return false;
        HeadRow texts{sheetRow, {}};
        // Empty cells are kept as empty texts, so that a position in the list remains the sheet
        // column.
        for (const Cell& c : cells)
            texts.cells.push_back(c.kind == Cell::Kind::Empty ? "" : c.text);
        out_.rows.push_back(std::move(texts));
        // Added together with the texts, under the same index, which previewStudents relies on.
        out_.cells.emplace_back(cells.begin(), cells.end());
        return out_.rows.size() < rows_;
    }

  private:
    SheetHead& out_;
    std::uint32_t rows_;
};

}  // namespace

SheetHead readSheetHead(const std::string& path, std::uint32_t rows) {
    SheetHead head;
    if (const ImportFormat* format = recogniseFormat(path); format && format->readStudents) {
        head.byColumnNames = true;
        return head;
    }
    HeadRows sink(head, rows);
    SheetReadOptions options;
    options.maxColumns = kHeaderSearchColumns;
    options.threadBlockBytes = 0;
    const ReadOutcome r = readActiveSheet(path, sink, options);
    // The cancelled flag is not looked at: HeadRows ends the read by returning false, which is the
    // normal way out here.
    if (!r.fault.empty()) {
        head = SheetHead();
        head.fault = r.fault;
    }
    return head;
}

MappingChoice chooseStudentMapping(const SheetHead& head) {
    // The head holds more rows than the header search may use, the rest being for the preview. The
    // minimum covers a shorter sheet, where first() may not ask for more than there is.
    const std::size_t search = std::min<std::size_t>(head.rows.size(), kHeaderSearchRows);
    return chooseMapping(std::span(head.rows).first(search));
}

std::vector<std::vector<Text>> previewStudents(const SheetHead& head, const ColumnMapping& mapping,
                                               std::size_t count) {
    std::vector<std::vector<Text>> out;
    std::array<TextView, col::kStudentCount> fields{};
    std::array<std::string, col::kStudentCount> scratch;
    for (std::size_t i = 0; i < head.cells.size() && out.size() < count; ++i) {
        if (head.rows[i].sheetRow <= mapping.headerRow) continue;
        // Fields and codes are made exactly as StudentRows makes them, and rows without a value
        // are passed over without counting towards the limit.
        if (!studentFields(head.cells[i], mapping, !isPositional(mapping), fields, scratch))
            continue;
        std::vector<Text> row;
        // Copied at once, as the next row writes over the scratch strings that these views may
        // point into.
        for (const TextView& f : fields) row.push_back(toText(f));
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace zor
