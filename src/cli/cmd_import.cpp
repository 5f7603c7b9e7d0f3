#include "cli/cmd_import.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <ostream>
#include <system_error>

#include "cli/columns_option.h"
#include "cli/exit_codes.h"
#include "cli/tsv_rows.h"
#include "data/tables/schema.h"
#include "exchange/import_formats.h"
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

// The students of a file in which merged ranges may follow the rows. Whether
// any can is found out beside the read (the look); until it answers, the
// students wait in the compact buffer. None can: the waiting ones go out, and
// every later one as it is read. Some can: every student waits there, and
// the merged ranges are applied to them at the end, so the rows are read
// once (the look only inflates the sheet, on its own thread).
class StudentsAfterTheLook : public StudentSink {
  public:
    StudentsAfterTheLook(TsvWriter& out, SideTask& look, const bool& streams)
        : out_(out), look_(look), streams_(streams) {}

    bool student(std::span<const TextView> fields, int sourceLine) override {
        if (state_ == State::Waiting && (look_.done() || held_ >= kHeldAtMost)) decide();
        if (state_ == State::Streaming) {
            out_.write(fields);
            return true;
        }
        held_ += kRowBytes;
        for (const TextView& f : fields)
            if (f) held_ += f->size();
        return waiting_.student(fields, sourceLine);
    }
    void peopleIdWasNumber() override {
        if (state_ != State::Streaming) waiting_.peopleIdWasNumber();
    }
    void merged(const MergedRange& m) override {
        if (state_ != State::Streaming) waiting_.merged(m);
    }

    // After the read: the students it gave, or none when it failed and they
    // were all waiting for the merged ranges.
    void finish(bool failed) {
        decide();
        if (state_ == State::Streaming) return;
        if (failed) return;
        waiting_.finish();
        out_.write(rows_);
    }

  private:
    // Waits for the look and acts on it; a look that failed (out of memory)
    // counts as one that found merged ranges: the students keep waiting.
    void decide() {
        if (state_ != State::Waiting) return;
        try {
            look_.join();
        } catch (...) {
        }
        if (!streams_) {
            state_ = State::Buffering;
            return;
        }
        state_ = State::Streaming;
        out_.write(rows_);
        rows_.reset();
    }

    enum class State { Waiting, Streaming, Buffering };
    // Bounds what waits for the look, roughly in bytes of the compact buffer:
    // past it the read waits for the look instead. What is gained is the
    // read's start (the shared strings above all) beside the look: 4 MB gave
    // as much as 64 MB, with a tenth of the memory.
    static constexpr std::size_t kHeldAtMost = 4u << 20;
    static constexpr std::size_t kRowBytes = 160;  // a row's own share

    TsvWriter& out_;
    SideTask& look_;
    const bool& streams_;
    State state_ = State::Waiting;
    RowBuffer rows_{col::kStudentCount};
    BufferedStudents waiting_{rows_};
    std::size_t held_ = 0;  // what waits, as counted against kHeldAtMost
};

// Each student goes out as it is read.
class TsvStudents : public StudentSink {
  public:
    explicit TsvStudents(TsvWriter& out) : out_(out) {}
    bool student(std::span<const TextView> fields, int) override {
        out_.write(fields);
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
