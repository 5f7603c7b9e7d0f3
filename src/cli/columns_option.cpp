/*
 * Settles which sheet column feeds each student column, from the file's own head or from typed
 * letters. The head is read first in either case, since it shows whether the file is readable,
 * whether its columns go by name, and where its header row lies.
 */
#include "cli/columns_option.h"

#include <CLI/CLI.hpp>

#include "cli/exit_codes.h"
#include "exchange/student_import.h"

namespace zor {

void addColumnsOption(CLI::App& sub, std::string& text) {
    sub.add_option("--columns", text,
                   "各学生列取自工作表的哪一列：按 系,年级,姓名,性别,身份证号,出生日期,入学年月,"
                   "毕业年月,家庭住址,户口所在地,低保标志,缴费年限 的次序给列字母，如 "
                   "C,D,B,-,E,…；空或 - 表示不导入。不给时按表头的列名（导出的格式按位置）");
}

int columnsForFile(const std::string& file, const std::string& text, ColumnMapping& mapping,
                   std::ostream& err) {
    const SheetHead head = readSheetHead(file);
    if (!head.fault.empty()) {
        err << "导入失败：" << head.fault << '\n';
        return kExitUnreadable;
    }
    if (head.byColumnNames) {
        if (!text.empty()) {
            err << "--columns 不适用于 Access 数据库：它的列按列名导入\n";
            return kExitUsage;
        }
        mapping = positionalMapping();
        return kExitOk;
    }
    // Needed even when letters are given: the header row found here is passed to their parser.
    MappingChoice choice = chooseStudentMapping(head);
    if (!text.empty()) {
        std::string error;
        const auto typed = parseColumnLetters(text, choice.mapping.headerRow, error);
        if (!typed) {
            err << error << '\n';
            return kExitUsage;
        }
        choice.mapping = *typed;
        // The notes were made for the header's mapping, which the typed one has just replaced.
        choice.notes.clear();
    }
    mapping = choice.mapping;
    // The positional layout is used without a message; any other mapping is spelled out on err.
    if (isPositional(mapping)) return kExitOk;
    err << (text.empty() ? "按表头的列名导入" : "按 --columns 导入") << "，跳过前 "
        << mapping.headerRow << " 行（--columns " << columnLettersOf(mapping) << "）：\n";
    for (const std::string& line : describeMapping(choice)) err << "  " << line << '\n';
    for (const std::string& note : choice.notes) err << "  注意：" << note << '\n';
    return kExitOk;
}

}  // namespace zor
