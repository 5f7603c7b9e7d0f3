#include "cli/cmd_import.h"

#include <CLI/CLI.hpp>

#include <ostream>

#include "cli/exit_codes.h"
#include "cli/tsv_rows.h"
#include "exchange/student_import.h"

namespace zor {

const char* ImportCommand::description() const {
    return "读取工作簿（跳过表头），以制表符分隔的行写到标准输出";
}

void ImportCommand::configure(CLI::App& sub) {
    sub.add_option("FILE", file_, "工作簿 (.xlsx .xls .csv .txt)")->required();
}

int ImportCommand::run(CliIo& io) {
    const StudentImport imported = importStudentFile(file_);
    if (!imported.error.empty()) {
        io.err << "导入失败：" << imported.error << '\n';
        return kExitUnreadable;
    }
    writeTsvRows(io.out, imported.rows);
    io.out.flush();
    return kExitOk;
}

}  // namespace zor
