#include "cli/cmd_import.h"

#include <CLI/CLI.hpp>

#include <ostream>

#include "cli/columns_option.h"
#include "cli/exit_codes.h"
#include "cli/tsv_rows.h"
#include "data/tables/schema.h"
#include "exchange/import_formats.h"
#include "exchange/student_import.h"

namespace zor {

const char* ImportCommand::description() const {
    return "读取工作簿（跳过表头），以制表符分隔的行写到标准输出";
}

void ImportCommand::configure(CLI::App& sub) {
    sub.add_option("FILE", file_, importFormatsHelp())->required();
    addColumnsOption(sub, columns_);
}

namespace {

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
    if (studentsStream(file_)) {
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
