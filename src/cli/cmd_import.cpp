#include "cli/cmd_import.h"

#include <CLI/CLI.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/columns_option.h"
#include "cli/exit_codes.h"
#include "cli/tsv_rows.h"
#include "data/tables/schema.h"
#include "exchange/import_formats.h"
#include "exchange/merged_cells.h"
#include "exchange/student_import.h"
#include "parallel/side_task.h"

namespace zor {

const char* ImportCommand::description() const {
    return "读取工作簿（跳过表头），以制表符分隔的行写到标准输出";
}

void ImportCommand::configure(CLI::App& sub) {
    sub.add_option("FILE", file_, importFormatsHelp())->required();
    addColumnsOption(sub, columns_);
}

namespace {

// A block of students as their lines, made on a reader thread, with what a
// merged range needs of each: its sheet row and which fields are null (a
// field is written empty exactly when it is null or empty).
struct StudentLines : SheetRowBlock {
    struct Student {
        int sourceLine;
        std::uint32_t nulls;  // bit c: field c is null
        std::size_t lineEnd;  // in `lines`, past the line's newline
    };
    static_assert(col::kStudentCount <= 32);
    static constexpr std::uint32_t kAllNull = (1u << col::kStudentCount) - 1;
    std::string lines;
    std::vector<Student> students;

    void clear() override {
        lines.clear();
        students.clear();
    }
    std::size_t lineStart(std::size_t i) const { return i ? students[i - 1].lineEnd : 0; }
    std::string_view line(std::size_t i) const {
        return std::string_view(lines).substr(lineStart(i), students[i].lineEnd - lineStart(i));
    }
    // Roughly what the block holds, in bytes.
    std::size_t bytes() const { return lines.size() + students.size() * sizeof(Student); }
};

// Makes students into blocks of lines, on the reader's threads.
class StudentLineMaker : public StudentSink {
  public:
    std::unique_ptr<SheetRowBlock> newBlock() const override {
        return std::make_unique<StudentLines>();
    }
    void studentInto(SheetRowBlock& into, std::span<const TextView> fields, int sourceLine,
                     bool) const override {
        auto& block = static_cast<StudentLines&>(into);
        TsvWriter::appendLine(block.lines, fields);
        std::uint32_t nulls = StudentLines::kAllNull;
        for (std::size_t c = 0; c < fields.size() && c < col::kStudentCount; ++c)
            if (fields[c]) nulls &= ~(1u << c);
        block.students.push_back({sourceLine, nulls, block.lines.size()});
    }
};

// The line of a student with the fields of `emptied` (bits as in nulls) left empty.
std::string lineWithout(std::string_view line, std::uint32_t emptied) {
    std::string out;
    std::size_t column = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t' || c == '\n') {
            ++column;
            out.push_back(c);
        } else if (!(emptied & (1u << column))) {
            out.push_back(c);
        }
    }
    return out;
}

// The students of a file in which merged ranges may follow the rows. Whether
// any can is found out beside the read (the look); until it answers, the
// students wait as blocks of their lines, handed over by the reader's threads
// whole. None can: the waiting ones go out, and every later one as it is
// read. Some can: every student waits, and the merged ranges are applied to
// the lines at the end, so the rows are read once (the look only inflates
// the sheet, on its own thread).
class StudentsAfterTheLook : public StudentLineMaker {
  public:
    StudentsAfterTheLook(TsvWriter& out, SideTask& look, const bool& streams)
        : out_(out), look_(look), streams_(streams) {}

    bool student(std::span<const TextView> fields, int sourceLine) override {
        if (streamsNow()) {
            out_.write(fields);
            return true;
        }
        if (!loose_) loose_ = std::make_unique<StudentLines>();
        studentInto(*loose_, fields, sourceLine, false);
        if (loose_->lines.size() >= kLooseBlockBytes) holdLoose();
        return true;
    }
    bool students(SheetRowBlock& from) override {
        auto& block = static_cast<StudentLines&>(from);
        if (streamsNow()) {
            out_.writeLines(block.lines);
            return true;
        }
        holdLoose();
        held_.push_back(std::make_unique<StudentLines>(std::move(block)));
        noteHeld(*held_.back());
        return true;
    }
    void merged(const MergedRange& m) override {
        if (state_ != State::Streaming) merged_.add(m);
    }

    // After the read: the students it gave, or none when it failed and they
    // were all waiting for the merged ranges.
    void finish(bool failed) {
        decide();
        if (state_ == State::Streaming || failed) return;
        holdLoose();
        writeHeld();
    }

  private:
    // Whether the students go out as they come, asking the look when it
    // has answered or the students waiting reach their bound.
    bool streamsNow() {
        if (state_ == State::Waiting && (look_.done() || heldBytes_ >= kHeldAtMost)) decide();
        return state_ == State::Streaming;
    }
    void holdLoose() {
        if (!loose_ || loose_->students.empty()) return;
        noteHeld(*loose_);
        held_.push_back(std::move(loose_));
    }

    void noteHeld(const StudentLines& block) {
        heldBytes_ += block.bytes();
        for (const auto& student : block.students) {
            ascending_ = ascending_ && student.sourceLine > lastLine_;
            lastLine_ = student.sourceLine;
        }
    }

    // Waits for the look and acts on it; a look that failed (out of memory)
    // counts as one that found merged ranges: the students keep waiting.
    void decide() {
        if (state_ != State::Waiting) return;
        try {
            look_.join();
        } catch (...) {
        }
        if (!streams_) {
            state_ = State::Holding;
            return;
        }
        state_ = State::Streaming;
        holdLoose();
        for (const auto& block : held_) out_.writeLines(block->lines);
        held_.clear();
        heldBytes_ = 0;
    }

    // The students held, their merged cells emptied; a student left with
    // every field null goes.
    void writeHeld() {
        const std::vector<std::uint32_t> emptied = emptiedFields();
        std::size_t k = 0;
        for (auto& block : held_) {
            for (std::size_t i = 0; i < block->students.size(); ++i, ++k) {
                const auto& student = block->students[i];
                const std::uint32_t gone = (emptied.empty() ? 0 : emptied[k]) & ~student.nulls;
                if (!gone) {
                    out_.writeLines(block->line(i));
                } else if ((student.nulls | gone) != StudentLines::kAllNull) {
                    out_.writeLines(lineWithout(block->line(i), gone));
                }
            }
            block.reset();  // its room for what is still to be written
        }
        held_.clear();
    }

    // The fields the merged ranges empty, bits as in nulls, of each student
    // held in order (none when no range empties any).
    std::vector<std::uint32_t> emptiedFields() const {
        std::vector<std::uint32_t> emptied;
        if (merged_.empty()) return emptied;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> at;  // (block, student) of each
        for (std::uint32_t b = 0; b < held_.size(); ++b)
            for (std::uint32_t i = 0; i < held_[b]->students.size(); ++i) at.emplace_back(b, i);
        emptied.assign(at.size(), 0);
        const auto lineOf = [&](std::size_t k) {
            return held_[at[k].first]->students[at[k].second].sourceLine;
        };
        if (!ascending_) {
            merged_.emptyRows(at.size(), col::kStudentCount, lineOf,
                              [&](std::size_t k, std::uint32_t c) { emptied[k] |= 1u << c; });
            return emptied;
        }
        // In sheet order, as nearly always: each run of emptied cells found
        // by a search, not by sorting the students.
        merged_.forEachRun(
            col::kStudentCount, [&](std::uint32_t c, std::uint32_t first, std::uint32_t last) {
                std::size_t lo = 0, hi = at.size();
                while (lo < hi) {
                    const std::size_t mid = lo + (hi - lo) / 2;
                    if (static_cast<std::uint32_t>(lineOf(mid)) < first)
                        lo = mid + 1;
                    else
                        hi = mid;
                }
                for (; lo < at.size() && static_cast<std::uint32_t>(lineOf(lo)) <= last; ++lo)
                    emptied[lo] |= 1u << c;
            });
        return emptied;
    }

    enum class State { Waiting, Streaming, Holding };
    // Bounds what waits for the look, in bytes of lines: past it the read
    // waits for the look instead. The look inflates the sheet about as fast
    // as the read, so the read runs beside it only when most of a large
    // sheet's students may wait.
    static constexpr std::size_t kHeldAtMost = 128u << 20;
    static constexpr std::size_t kLooseBlockBytes = 1u << 16;

    TsvWriter& out_;
    SideTask& look_;
    const bool& streams_;
    State state_ = State::Waiting;
    std::vector<std::unique_ptr<StudentLines>> held_;
    std::unique_ptr<StudentLines> loose_;  // students given one by one, to be held
    std::size_t heldBytes_ = 0;
    bool ascending_ = true;  // the students held come in ascending sheet rows
    int lastLine_ = 0;
    MergedCells merged_;
};

// Each student goes out as it is read.
class TsvStudents : public StudentLineMaker {
  public:
    explicit TsvStudents(TsvWriter& out) : out_(out) {}
    bool student(std::span<const TextView> fields, int) override {
        out_.write(fields);
        return true;
    }
    bool students(SheetRowBlock& from) override {
        out_.writeLines(static_cast<const StudentLines&>(from).lines);
        return true;
    }

  private:
    TsvWriter& out_;
};

}  // namespace

int ImportCommand::run(CliIo& io) {
    ColumnMapping mapping;
    if (const int code = columnsForFile(file_, columns_, mapping, io.err); code != kExitOk)
        return code;
    TsvWriter out(io.out);
    ReadOutcome imported;
    bool streams = false;
    std::optional<SideTask> look;
    try {
        look.emplace([&] { streams = studentsStream(file_); });
    } catch (const std::system_error&) {  // no thread to be had: the look comes first
        streams = studentsStream(file_);
    }
    if (look) {
        StudentsAfterTheLook students(out, *look, streams);
        imported = readStudents(file_, students, nullptr, &mapping);
        students.finish(!imported.fault.empty());
    } else if (streams) {
        TsvStudents students(out);
        imported = readStudents(file_, students, nullptr, &mapping);
    } else {
        // Merged ranges, reported after the rows, may still empty cells:
        // the rows wait in the compact buffer.
        RowBuffer rows(col::kStudentCount);
        imported = importStudentsInto(file_, rows, nullptr, &mapping);
        if (imported.fault.empty()) out.write(rows);
    }
    if (!imported.fault.empty()) {
        out.flush();
        io.err << "导入失败：" << imported.fault << '\n';
        return kExitUnreadable;
    }
    out.flush();
    return kExitOk;
}

}  // namespace zor
