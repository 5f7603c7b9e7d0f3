#include "cli/cmd_export.h"

#include <CLI/CLI.hpp>

#include <fstream>
#include <ostream>

#include "cli/exit_codes.h"
#include "cli/tsv_rows.h"
#include "data/schema.h"
#include "exchange/workbook_writer.h"

namespace zor {

const char* ExportCommand::description() const {
    return "把制表符分隔的行（默认读标准输入）写成导出格式的工作簿";
}

void ExportCommand::configure(CLI::App& sub) {
    sub.add_option("--from", from_, "制表符分隔的输入文件");
    sub.add_option("OUT", out_, "要写的 .xlsx 文件")->required();
}

int ExportCommand::run(CliIo& io) {
    TsvRead read;
    if (from_.empty()) {
        read = readTsvRows(io.in, col::kStudentCount);
    } else {
        std::ifstream file(from_, std::ios::binary);
        if (!file) {
            io.err << "无法打开文件“" << from_ << "”\n";
            return kExitUnreadable;
        }
        read = readTsvRows(file, col::kStudentCount);
    }
    if (!read.error.empty()) {
        io.err << "读取失败：" << read.error << '\n';
        return kExitUnreadable;
    }
    const std::string error = exportStudents(read.rows, out_);
    if (!error.empty()) {
        io.err << "导出失败：" << error << '\n';
        return kExitUsage;
    }
    return kExitOk;
}

}  // namespace zor
