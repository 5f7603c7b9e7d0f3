/*
 * Carries the import, export and connection steps of the batch commands, each turning a failure
 * into text on the given error stream and a false result. Nothing here ends the program, so the
 * caller must test the result before going on. openDataSource rules out the causes it can name
 * from the settings and the database file first, and only then tries to connect.
 */
#include "cli/batch_steps.h"

#include "app/data_source_connection.h"
#include "app/database_file.h"
#include "app/datasource_definition.h"
#include "app/server_database.h"
#include "app/server_datasource.h"
#include "data/store/store_fault.h"
#include "data/store/transaction.h"
#include "data/tables/schema.h"
#include "exchange/student_import.h"
#include "exchange/workbook_writer.h"

namespace zor {

// Success means the file was read; this step reports no faults of single rows.
bool importInto(const std::string& file, const ColumnMapping& mapping, RowBuffer& rows,
                std::ostream& err) {
    const ReadOutcome imported = importStudentsInto(file, rows, nullptr, &mapping);
    if (!imported.fault.empty()) {
        err << "导入失败：" << imported.fault << '\n';
        return false;
    }
    return true;
}

bool exportIfWanted(const RowBuffer& rows, const std::string& path, std::ostream& err,
                    bool reasons) {
    // No path means no export was asked for, which counts as success and writes nothing.
    if (path.empty()) return true;
    const std::string error = exportStudents(
        rows, path, reasons ? ExportLayout::StudentsAndReasons : ExportLayout::Students);
    if (error.empty()) return true;
    err << "导出失败：" << error << '\n';
    return false;
}

void reportFailure(std::ostream& err, std::string_view text, std::string_view details) {
    err << text << '\n';
    if (!details.empty()) err << "详细信息：" << details << '\n';
}

// Must run before sqlca is used again, since the cause is worked out from the error text it still
// holds.
void reportReadFailure(std::ostream& err, std::string_view what, const Transaction& sqlca) {
    const ReadFailure failure = storeReadFailure(sqlca.dialect(), sqlca.SQLErrText);
    reportFailure(err, std::string(what) + failure.text, failure.details);
}

bool openDataSource(Transaction& sqlca, std::ostream& err) {
    // Said in words the operator can act on, before the driver manager is asked.
    // A settings file that cannot be read would pass for a data source never set up.
    if (const std::string why = unreadableDataSourceFile(); !why.empty()) {
        err << "无法读取数据源 zor 的设置：" << why << '\n';
        return false;
    }
    // The kind of store decides the rest: a server has no local file, so DBQ is read and the file
    // checks run only for the embedded store.
    const bool server = isServerDataSource();
    const std::string file = server ? std::string() : dataSourceValue("DBQ");
    if (!server && file.empty()) {
        err << "数据源 zor 尚未配置：请先在存放数据库的文件夹中启动一次 zor。\n";
        return false;
    }
    // The driver says only "connect failed" for a file it cannot open.
    if (!server) {
        const DatabaseFileCheck check = checkDatabaseFile(file);
        // Absence is tested ahead of the general fault because its message names a remedy of its
        // own.
        if (check.kind == DatabaseFileKind::Absent) {
            err << "无法连接数据源 zor：数据库文件 " << file
                << " 不存在。请在存放数据库的文件夹中启动一次 zor（或运行 zor-cli "
                   "setup-local）后重试。\n";
            return false;
        }
        if (!check.fault.empty()) {
            err << "无法连接数据源 zor：" << check.fault << "后重试。\n";
            return false;
        }
    }
    // Has to come before connectStore, which is where the ODBC connection is made.
    prepareLocaleForOdbc();
    const StoreConnection connection = connectStore(sqlca);
    if (connection == StoreConnection::Connected) return true;
    // Stays empty for any result other than Unreachable, so SQLErrText then stands as the whole
    // message without a lead-in about connecting.
    std::string text;
    if (connection == StoreConnection::Unreachable)
        text = server ? kServerUnreachable : std::string_view("无法连接数据源 zor：");
    reportFailure(err, text + sqlca.SQLErrText, sqlca.SQLErrDetails);
    return false;
}

}  // namespace zor
