/*
 * Converts a student database kept in an Access file into a new local store that takes over the
 * same path. convertAccessDatabase builds the store under a temporary name in the same folder,
 * lets takeOverAccess fill it in one transaction, and swaps the names only once the new file has
 * been synced. Rows that fail the checks are not stored but go to a workbook together with their
 * reasons. The database path keeps naming the Access file until the final rename, so a failure at
 * an earlier step leaves it in place.
 */
#include "app/access_migration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/datasource_definition.h"
#include "data/store/department_takeover.h"
#include "data/store/student_save.h"
#include "data/store/transaction.h"
#include "data/store/transaction_scope.h"
#include "data/store/views.h"
#include "exchange/access/access_students.h"
#include "exchange/workbook_writer.h"
#include "validation/batch_check.h"

namespace zor {

namespace fs = std::filesystem;

namespace {
// A fixed name lets the next run find and remove a leftover, and being in the database's own
// folder lets rename() replace the database in one step.
constexpr std::string_view kBuildingName = ".zor-access-converting.mdb";

// Dashes are dropped for use in file names: 2024-06-15 becomes 20240615.
std::string compactDay(const Date& d) {
    std::string day = formatIsoDay(d);
    std::erase(day, '-');
    return day;
}

// Moves rows with a blank required cell of the entry form to `erroneous`,
// with the save's message as their reason: the save would refuse them all.
void setAsideBlankRequired(RowBuffer& rows, RowBuffer& erroneous) {
    // The form's column numbers index the buffer's cells directly, so both must keep the same
    // column order.
    const ViewDef& form = viewD3();
    std::vector<std::size_t> blank;
    std::vector<std::string> reasons;
    for (std::size_t r = 0; r < rows.rowCount(); ++r) {
        for (std::size_t c = 0; c < form.columns.size(); ++c) {
            if (!form.columns[c].required || !isBlank(rows.get(r, static_cast<int>(c)))) continue;
            blank.push_back(r);
            reasons.push_back("字段<" + std::string(form.columns[c].label) + ">，不可为空");
            // One entry per row: a row with several blank cells is listed once, with the first of
            // them as its reason, and blank and reasons stay parallel.
            break;
        }
    }
    if (blank.empty()) return;
    const std::size_t first = erroneous.rowCount();
    rows.copyRowsTo(blank, erroneous);
    // The copies land behind the rows already set aside: with 3 there before, blank rows 0 and 4
    // get their reasons at 3 and 4.
    for (std::size_t i = 0; i < reasons.size(); ++i) erroneous.setReason(first + i, reasons[i]);
    // Deleting comes last because the collected row numbers hold only while the buffer is
    // unchanged.
    rows.deleteRows(blank);
}

// Compares device and inode, so two hard links to one file count as the same; false if either path
// cannot be examined.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The caller chooses the open flags, since a directory can only be opened for reading.
bool syncPath(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

// Gives the Access file its kept name as a second link, never replacing a
// file: zor.mdb stays the Access file until the new store takes its name.
// Where links are not possible, a copy made anew.
bool keepUnderNewName(const std::string& from, const std::string& to, std::string& error) {
    // Must precede link(), which would report EEXIST for the name that run already made.
    if (sameFile(from, to)) return true;  // an earlier run got this far
    if (link(from.c_str(), to.c_str()) == 0) return true;
    if (errno == EEXIST) {
        error = "文件 " + to + " 已存在";
        return false;
    }
    std::error_code ec;
    if (!fs::copy_file(from, to, fs::copy_options::none, ec)) {
        error = "无法保留原文件为 " + to + "：" + ec.message();
        return false;
    }
    // The later rename takes away the original's name, so the copy has to be on disk before that.
    if (!syncPath(to, O_RDONLY)) {
        error = "无法保留原文件为 " + to + "：" + std::strerror(errno);
        return false;
    }
    return true;
}
}  // namespace

// Picks the first name that is free or already a link to the database itself, so a repeated run
// reuses its earlier link. If zor-access-20240615.mdb is another file, the next try is
// zor-access-20240615-2.mdb.
std::string keptAccessPath(const std::string& databasePath, const Date& today) {
    const fs::path dir = fs::path(databasePath).parent_path();
    const std::string stem = "zor-access-" + compactDay(today);
    for (int n = 1;; ++n) {
        std::string name = stem;
        if (n > 1) name.append("-").append(std::to_string(n));
        const fs::path candidate = dir / name.append(".mdb");
        std::error_code ec;
        if (!fs::exists(candidate, ec) || sameFile(candidate.string(), databasePath))
            return candidate.string();
    }
}

std::string setAsideWorkbookPath(const std::string& path, const Date& today) {
    return (fs::path(path).parent_path() / ("zor-access-erroneous-" + compactDay(today) + ".xlsx"))
        .string();
}

// Reads through the whole file keeping only a count; returns -1 with error set on a fault, while
// success leaves error empty.
long countAccessStudents(const std::string& accessPath, std::string& error) {
    struct Counter : StudentSink {
        bool student(std::span<const TextView>, int) override {
            ++count;
            return true;
        }
        long count = 0;
    } counter;
    const ReadOutcome read = readAccessStudents(accessPath, counter);
    error = read.fault;
    return read.fault.empty() ? counter.count : -1;
}

// All reading and checking is done before the transaction begins. Each failure returns before the
// commit with ok still unset and the reason in error.
TakeOverResult takeOverAccess(const std::string& accessPath, Transaction& trans,
                              const std::string& erroneousPath, const Date& today) {
    TakeOverResult result;
    const AccessDepartments departments = readAccessDepartments(accessPath);
    if (!departments.error.empty()) {
        result.error = departments.error;
        return result;
    }
    DataView entry(viewD3());
    entry.setTransObject(trans);
    RowBuffer erroneous(col::kStudentCount);
    const ReadOutcome read = importStudentsInto(accessPath, entry.rows());
    if (!read.fault.empty()) {
        result.error = read.fault;
        return result;
    }
    runBatchCheck(entry.rows(), erroneous, storedPeopleIdLookup(trans), today);
    // Runs on what the batch check left in the entry rows and appends to the same erroneous
    // buffer.
    setAsideBlankRequired(entry.rows(), erroneous);

    TransactionScope scope(trans);
    if (!scope.begun()) {
        result.error = "无法开始写入数据库：" + trans.SQLErrText;
        return result;
    }
    const StoreResult stored = storeEntryRows(entry, trans);
    if (!stored.ok) {
        result.error = "保存失败：" + stored.reason;
        return result;
    }
    const DepartmentsAdded added = addMissingDepartments(trans, departments.names);
    if (!added.ok) {
        result.error = "保存系信息失败：" + added.reason;
        return result;
    }
    // The workbook is written before the commit, so students are never stored while the record of
    // those left out could not be written.
    if (erroneous.rowCount() > 0) {
        if (const std::string e =
                exportStudents(erroneous, erroneousPath, ExportLayout::StudentsAndReasons);
            !e.empty()) {
            result.error = "无法写出有误学生信息：" + e;
            return result;
        }
        result.erroneousPath = erroneousPath;
    }
    if (!scope.commit()) {
        result.error = "保存失败：" + trans.SQLErrText;
        return result;
    }
    result.ok = true;
    result.counts = {entry.rows().rowCount(), erroneous.rowCount(), added.added};
    return result;
}

// On failure takeOver.error holds the reason and keptAs is empty.
ConversionResult convertAccessDatabase(const std::string& databasePath, const Date& today) {
    ConversionResult out;
    TakeOverResult& r = out.takeOver;
    const fs::path dir = fs::path(databasePath).parent_path();
    const std::string building = (dir / kBuildingName).string();
    std::error_code ec;
    fs::remove(building, ec);  // what an interrupted run left
    const InstalledDriver driver = installedSqliteDriver();
    if (!createLocalDatabase(building, driver, r.error)) {
        r.error = "无法创建新数据库：" + r.error;
        return out;
    }
    {
        // The inner block ends the connection's lifetime before the file is synced and renamed.
        Transaction store;
        // The folder is the working directory: the name alone needs no quoting.
        store.DBParm = "DRIVER={" + driver.name + "};Database=" +
                       fs::path(building).lexically_relative(fs::current_path()).string() +
                       ";NoCreat=1;Timeout=2000";
        if (!store.connect()) {
            r.error = "无法打开新数据库：" + store.SQLErrText;
        } else {
            r = takeOverAccess(databasePath, store, setAsideWorkbookPath(databasePath, today),
                               today);
            store.disconnect();
        }
    }
    // The store's contents must reach the disk before it replaces the Access file under the
    // database's name.
    if (r.ok && !syncPath(building, O_RDWR)) {
        r.ok = false;
        r.error = "无法写入新数据库：" + std::string(std::strerror(errno));
    }
    if (r.ok) {
        out.keptAs = keptAccessPath(databasePath, today);
        // The Access file first gets its second name, then the new store takes
        // the name zor.mdb in one step: no moment without either.
        std::string error;
        if (!keepUnderNewName(databasePath, out.keptAs, error)) {
            r.ok = false;
            r.error = error;
        } else if (std::rename(building.c_str(), databasePath.c_str()) != 0) {
            r.ok = false;
            r.error = "无法把新数据库改名为 zor.mdb：" + std::string(std::strerror(errno));
        } else {
            // Syncing the folder makes the changed names themselves durable; the result is ignored
            // because the swap has already happened.
            syncPath(dir.string(), O_RDONLY | O_DIRECTORY);
        }
    }
    if (!r.ok) {
        // Also reached when the rename fails: the unfinished store goes, while the database path
        // still names the Access file.
        fs::remove(building, ec);
        out.keptAs.clear();
    }
    return out;
}

// Meant for a successful result; erroneousPath is filled whenever setAside is above zero, and an
// empty keptAs drops the last sentence.
std::string takeOverSummary(const TakeOverResult& r, const std::string& keptAs) {
    std::string text = "已转入 " + std::to_string(r.counts.students) + " 名学生";
    if (r.counts.setAside > 0)
        text += "，" + std::to_string(r.counts.setAside) +
                " 名学生的信息有误未转入（连同原因写在 " + r.erroneousPath + "）";
    else
        text += "，没有信息有误的学生";
    text += "；新增 " + std::to_string(r.counts.departments) + " 个系。";
    if (!keptAs.empty()) text += "原文件保留为 " + keptAs + "。";
    return text;
}

}  // namespace zor
