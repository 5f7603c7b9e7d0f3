/*
 * Takes the rows of an Access file over by one of two routes: converting the local database in
 * place, or reading the file into the opened data source. The run first rejects a source that is
 * not an Access file, then picks the route. Both routes end in report, which turns the result into
 * output and an exit code.
 */
#include "cli/cmd_migrate.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <ostream>

#include "app/access_migration.h"
#include "app/connlocaldb.h"
#include "app/server_datasource.h"
#include "cli/batch_steps.h"
#include "cli/exit_codes.h"
#include "cli/today_option.h"
#include "data/store/transaction.h"
#include "exchange/access/access_students.h"
#include "exchange/workbook_reader.h"

namespace zor {

namespace {
// Compares the files themselves, not their spelling, so a relative path or a link still matches.
// An error, such as a missing file, counts as different.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec);
}

int report(const TakeOverResult& r, const std::string& keptAs, CliIo& io) {
    if (!r.ok) {
        io.err << "转换失败：" << r.error << '\n';
        return kExitUsage;
    }
    io.out << "students " << r.counts.students << " set-aside " << r.counts.setAside
           << " departments " << r.counts.departments << '\n';
    if (!r.erroneousPath.empty()) io.out << "set-aside " << r.erroneousPath << '\n';
    if (!keptAs.empty()) io.out << "kept " << keptAs << '\n';
    io.err << takeOverSummary(r, keptAs) << '\n';
    // A take-over that succeeded but set 2 rows aside still returns 3, so scripts can tell it from
    // a complete one.
    return r.counts.setAside ? kExitErroneous : kExitOk;
}
}  // namespace

const char* MigrateCommand::description() const {
    return "把 Access 数据库（默认为工作目录中旧版的 zor.mdb）的学生和系转入本程序的数据库";
}

void MigrateCommand::configure(CLI::App& sub) {
    sub.add_option("OLD", file_, "Access 数据库 (.mdb .accdb)，默认为工作目录中的 zor.mdb");
    addTodayOption(sub, today_);
}

int MigrateCommand::run(CliIo& io) {
    const Date today = todayFromOption(today_);
    const std::string local = localDatabasePath();
    const std::string old = file_.empty() ? local : file_;
    if (!isAccessDatabaseFile(old)) {
        std::error_code ec;
        io.err << fileFault(old, std::filesystem::exists(old, ec)
                                     ? "不是 Access 数据库文件"
                                     : "无法打开（不存在或没有读取权限）")
               << '\n';
        return kExitUnreadable;
    }
    // Decided before the data source is opened, because here the source file is also the local
    // database.
    if (!isServerDataSource() && sameFile(old, local)) {
        const ConversionResult done = convertAccessDatabase(local, today);
        return report(done.takeOver, done.keptAs, io);
    }
    Transaction& sqlca = SQLCA();
    if (!openDataSource(sqlca, io.err)) return kExitUsage;
    // The source stays where it is, so the empty keptAs suppresses the "kept" line.
    return report(takeOverAccess(old, sqlca, setAsideWorkbookPath(old, today), today), {}, io);
}

}  // namespace zor
