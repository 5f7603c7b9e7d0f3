#include "cli/cmd_export.h"

#include <CLI/CLI.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <ostream>

#include "cli/exit_codes.h"
#include "cli/tsv_rows.h"
#include "data/tables/schema.h"
#include "exchange/workbook_writer.h"

namespace zor {

const char* ExportCommand::description() const {
    return "把制表符分隔的行（默认读标准输入）写成导出格式的工作簿";
}

void ExportCommand::configure(CLI::App& sub) {
    sub.add_option("--from", from_, "制表符分隔的输入文件");
    sub.add_option("OUT", out_, "要写的 .xlsx 文件")->required();
}

namespace {

// Whether the input may hold more than 1 GiB of text: a regular file says
// its size; a pipe may bring anything.
bool mayBeLarge(std::istream& in, const std::string& from) {
    if (!from.empty()) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(from, ec);
        return ec || size > kZip64Threshold;
    }
    struct stat st {};
    if (in.rdbuf() != std::cin.rdbuf() || ::fstat(STDIN_FILENO, &st) != 0 || !S_ISREG(st.st_mode))
        return in.rdbuf() == std::cin.rdbuf();
    return static_cast<std::size_t>(st.st_size) > kZip64Threshold;
}

int exportRows(std::istream& in, const std::string& from, const std::string& out,
               std::ostream& err) {
    // Each row goes into the workbook as it is read; only the column widths are kept.
    StudentWorkbookWriter writer;
    std::string reason = writer.open(out, mayBeLarge(in, from));
    TsvReader rows(in);
    std::span<const TextView> fields;
    while (reason.empty() && rows.next(fields)) reason = writer.add(fields);
    if (!rows.error().empty()) {
        err << "读取失败：" << rows.error() << '\n';
        return kExitUnreadable;
    }
    if (reason.empty()) reason = writer.finish();
    if (!reason.empty()) {
        err << "导出失败：" << reason << '\n';
        return kExitUsage;
    }
    return kExitOk;
}

}  // namespace

int ExportCommand::run(CliIo& io) {
    if (from_.empty()) return exportRows(io.in, from_, out_, io.err);
    std::ifstream file(from_, std::ios::binary);
    if (!file) {
        io.err << "无法打开文件“" << from_ << "”\n";
        return kExitUnreadable;
    }
    return exportRows(file, from_, out_, io.err);
}

}  // namespace zor
