#include "cli/cmd_load.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <optional>
#include <ostream>

#include "cli/batch_steps.h"
#include "cli/columns_option.h"
#include "cli/exit_codes.h"
#include "cli/today_option.h"
#include "data/store/department_takeover.h"
#include "data/store/early_copy.h"
#include "data/store/student_save.h"
#include "data/store/transaction.h"
#include "data/store/views.h"
#include "exchange/access/access_students.h"
#include "exchange/import_formats.h"
#include "exchange/student_import.h"
#include "validation/batch_check.h"

namespace zor {

namespace {
// The file's students as read a second time for the early copy; a merged
// range after them (cells to empty) makes the read no copy of the save's rows.
class StudentsToCopy : public StudentSink {
  public:
    explicit StudentsToCopy(const std::function<bool(std::span<const TextView>)>& student)
        : student_(student) {}
    bool student(std::span<const TextView> fields, int) override { return student_(fields); }
    void merged(const MergedRange&) override { merged_ = true; }
    bool merged() const { return merged_; }

  private:
    const std::function<bool(std::span<const TextView>)>& student_;
    bool merged_ = false;
};
}  // namespace

const char* LoadCommand::description() const {
    return "导入工作簿、做数据校验，并像“保存”一样把正确的行存入数据源 zor";
}

void LoadCommand::configure(CLI::App& sub) {
    sub.add_option("FILE", file_, importFormatsHelp())->required();
    sub.add_option("--errors", errors_, "有误学生信息导出到此 .xlsx（M 列为错误原因）");
    addTodayOption(sub, today_);
    addColumnsOption(sub, columns_);
}

int LoadCommand::run(CliIo& io) {
    const Date today = todayFromOption(today_);
    Transaction& sqlca = SQLCA();
    if (!openDataSource(sqlca, io.err)) return kExitUsage;

    DataView entry(viewD3());
    entry.setTransObject(sqlca);
    RowBuffer erroneous(col::kStudentCount);
    ColumnMapping mapping;
    if (const int code = columnsForFile(file_, columns_, mapping, io.err); code != kExitOk)
        return code;
    // On the server the students go out in a COPY while they are read and
    // checked here; the save commits it only if they are the rows it stores.
    // Only a file can be read twice: a pipe would give each reader part of it.
    std::optional<EarlyCopy> early;
    std::error_code regularFault;
    if (std::filesystem::is_regular_file(file_, regularFault))
        early.emplace(sqlca, viewD3(), entrySaveWrite(), [this, &mapping](const auto& student) {
            StudentsToCopy sink(student);
            const ReadOutcome read = readStudents(file_, sink, nullptr, &mapping);
            return read.fault.empty() && !read.cancelled && !sink.merged();
        });
    if (!importInto(file_, mapping, entry.rows(), io.err)) return kExitUnreadable;
    // An Access database brings its departments along.
    const AccessDepartments departments =
        isAccessDatabaseFile(file_) ? readAccessDepartments(file_) : AccessDepartments{};
    if (!departments.error.empty()) {
        io.err << "导入失败：" << departments.error << '\n';
        return kExitUnreadable;
    }
    runBatchCheck(entry.rows(), erroneous, storedPeopleIdLookup(sqlca), today);
    if (!exportIfWanted(erroneous, errors_, io.err, true)) return kExitUsage;
    const std::size_t correct = entry.rows().rowCount();
    io.out << "rows " << correct + erroneous.rowCount() << " correct " << correct << " erroneous "
           << erroneous.rowCount() << '\n';

    if (auto fault = requiredFieldMessage(viewD3(), entry.rows())) {
        io.err << *fault << '\n';
        return kExitUsage;
    }
    const StoreResult stored = storeEntryRows(entry, sqlca, early ? &*early : nullptr);
    if (!stored.ok) {
        reportFailure(io.err, "保存失败\n" + stored.reason, stored.details);
        return kExitUsage;
    }
    io.out << "saved " << correct << '\n';
    if (!departments.names.empty()) {
        const DepartmentsAdded added = addMissingDepartments(sqlca, departments.names);
        if (!added.ok) {
            io.err << "保存系信息失败：" << added.reason << '\n';
            return kExitUsage;
        }
        io.out << "departments " << added.added << '\n';
    }
    return erroneous.rowCount() ? kExitErroneous : kExitOk;
}

}  // namespace zor
