/*
 * Counting the students doubles as the test that the Access file can be read, so it comes before
 * the question; every exit short of a finished conversion returns false.
 */
#include "app/access_startup.h"

#include <filesystem>

#include "app/access_migration.h"
#include "app/operator.h"

namespace zor {

namespace {
constexpr std::string_view kTitle = "提示";
}

bool offerAccessConversion(const std::string& databasePath, Operator& op, const Date& today) {
    std::string error;
    const long students = countAccessStudents(databasePath, error);
    // Only a negative count is a failure: an Access file with 0 students still gets the question.
    if (students < 0) {
        op.message(kTitle, "工作目录中的 zor.mdb 是 Access 数据库文件，但无法转换：" + error +
                               "。请换用完整的数据库文件（或移走该文件）后重新启动程序!");
        return false;
    }
    // Shown without its folder. The closing message takes the name from the conversion's result,
    // not from here.
    const std::string keptName =
        std::filesystem::path(keptAccessPath(databasePath, today)).filename();
    if (!op.question(kTitle, "发现旧版数据库 zor.mdb（Access 格式，" + std::to_string(students) +
                                 " 名学生）。是否转换为新格式？原文件将保留为 " + keptName))
        return false;
    const ConversionResult done = convertAccessDatabase(databasePath, today);
    if (!done.takeOver.ok) {
        op.message(kTitle, "转换失败：" + done.takeOver.error + "。zor.mdb 没有改动。");
        return false;
    }
    op.message(kTitle,
               "转换完成。" +
                   takeOverSummary(done.takeOver, std::filesystem::path(done.keptAs).filename()));
    return true;
}

}  // namespace zor
