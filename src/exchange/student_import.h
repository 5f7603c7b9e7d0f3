#pragma once
// Loading students from a workbook: the rows of its active sheet after the
// header row, fields mapped to the student columns by position or, with a
// mapping (column_mapping.h), by the columns the header names.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/rows/row_buffer.h"
#include "data/text/date.h"
#include "data/text/value.h"
#include "exchange/column_mapping.h"
#include "exchange/merged_cells.h"
#include "exchange/workbook_reader.h"

namespace zor {

struct StudentImport {
    std::vector<std::vector<Text>> rows;  // the student columns, in table order; header row skipped
    std::vector<int> sourceLines;         // sheet row number (1-based) of each row
    std::string error;  // empty on success; otherwise the reason, naming the file and the fault
    bool cancelled = false;
};

// Reads the file (any format readActiveSheet knows). A row shorter than the
// table leaves the rest null, more are ignored, rows without any value are skipped,
// merged cells are empty but their first. `出生日期` is read as a date
// ("yyyy-MM-dd"; null when the cell holds no readable date), a date in
// `入学年月`/`毕业年月` becomes "yyyyMM". On an error or a cancel, rows is empty.
// Without a mapping the columns are read by position (the header in row 1);
// a mapping that is not positional also turns the display texts of the code
// columns into their codes (a text that is neither stays, for the check).
StudentImport importStudentFile(const std::string& path, ImportProgress* progress = nullptr,
                                const ColumnMapping* mapping = nullptr);

// Receives the students of a workbook one at a time, in sheet order: the
// streaming form of importStudentFile, for callers that never hold all rows.
class StudentSink {
  public:
    virtual ~StudentSink() = default;
    // One student's fields (views valid during the call only) and its
    // sheet row; false stops the read (it then counts as cancelled).
    virtual bool student(std::span<const TextView> fields, int sourceLine) = 0;
    // A merged range, reported after every student: cells of students already
    // given are to be emptied but the range's first, and a student left
    // without any value dropped. Never comes when studentsStream() said true.
    virtual void merged(const MergedRange&) {}
    // The student just given had its identity number as a number of 16 or
    // more digits in the sheet, which spreadsheets keep to 15 significant
    // digits: the digits it was given are the cell's, the last ones likely lost.
    virtual void peopleIdWasNumber() {}

    // A sink that can take its students a block at a time offers an empty
    // block here (null, the default: one by one). When the reader has
    // blocks of rows, students are then made into blocks on the reader's
    // threads with studentInto() (`idWasNumber`: what peopleIdWasNumber()
    // would have said), and students() takes each block in its place among
    // the students. newBlock() and studentInto() run on several threads at
    // once: they may read the sink, never change it. Only a read without
    // progress to report goes by blocks.
    virtual std::unique_ptr<SheetRowBlock> newBlock() const { return nullptr; }
    virtual void studentInto(SheetRowBlock&, std::span<const TextView> /*fields*/,
                             int /*sourceLine*/, bool /*idWasNumber*/) const {}
    // false stops the read (it then counts as cancelled).
    virtual bool students(SheetRowBlock&) { return true; }
};

// Reads the students of the file into the sink, as importStudentFile does.
ReadOutcome readStudents(const std::string& path, StudentSink& sink,
                         ImportProgress* progress = nullptr,
                         const ColumnMapping* mapping = nullptr);

// Whether no merged range can come after the students of the file, so that
// each can go out as it is read: delimited text always, an xlsx sheet whose
// text names no merged cells (one extra inflation of the sheet). An .xls
// workbook holds at most 65,536 rows and is never streamed.
bool studentsStream(const std::string& path);

// The students of a read appended to a row buffer, as importStudentsInto
// appends them: merged ranges are kept until finish() empties their cells and
// drops the rows left without a value; undo() takes back what was appended.
class BufferedStudents : public StudentSink {
  public:
    explicit BufferedStudents(RowBuffer& rows);
    bool student(std::span<const TextView> fields, int sourceLine) override;
    void peopleIdWasNumber() override;
    void merged(const MergedRange& m) override { merged_.add(m); }
    void finish();
    void undo();

  private:
    RowBuffer& rows_;
    std::size_t first_;
    MergedCells merged_;
    std::vector<std::size_t> touched_;
};

// Appends the students of the file to `rows` as new-modified rows with their
// sheet rows, merged cells emptied, observers hearing one reset; a row whose
// identity number was a long number carries kReasonIdStoredAsNumber (batch_check.h). On an error
// or a cancel nothing is appended.
ReadOutcome importStudentsInto(const std::string& path, RowBuffer& rows,
                               ImportProgress* progress = nullptr,
                               const ColumnMapping* mapping = nullptr);

// The first rows of the file's active sheet (at most 64 columns), read to
// find its header and to show the rows as they will be loaded.
struct SheetHead {
    std::vector<HeadRow> rows;             // texts, for the header search
    std::vector<std::vector<Cell>> cells;  // the same rows' cells
    bool byColumnNames = false;            // a database table, whose reader maps its columns itself
    std::string fault;                     // the file cannot be read
};
inline constexpr std::uint32_t kHeadRows = kHeaderSearchRows + 10;
SheetHead readSheetHead(const std::string& path, std::uint32_t rows = kHeadRows);
// The mapping the header of these rows asks for (positional when none is found).
MappingChoice chooseStudentMapping(const SheetHead& head);
// Up to `count` of the students in the head, as the mapping will load them.
std::vector<std::vector<Text>> previewStudents(const SheetHead& head, const ColumnMapping& mapping,
                                               std::size_t count);

// A birth date typed as text: "2005-03-01", "2005/3/1", "2005.03.01",
// "2005年3月1日", "20050301" (a time after the day is ignored).
std::optional<Date> parseTypedDate(std::string_view text);

}  // namespace zor
