#include "cli/batch_steps.h"

#include "app/data_source_connection.h"
#include "app/datasource_definition.h"
#include "app/server_database.h"
#include "app/server_datasource.h"
#include "data/schema.h"
#include "data/transaction.h"
#include "exchange/student_import.h"
#include "exchange/workbook_writer.h"

namespace zor {

bool importInto(const std::string& file, RowBuffer& rows, std::ostream& err) {
    const ReadOutcome imported = importStudentsInto(file, rows);
    if (!imported.fault.empty()) {
        err << "导入失败：" << imported.fault << '\n';
        return false;
    }
    return true;
}

bool exportIfWanted(const RowBuffer& rows, const std::string& path, std::ostream& err) {
    if (path.empty()) return true;
    const std::string error = exportStudents(rows, path);
    if (error.empty()) return true;
    err << "导出失败：" << error << '\n';
    return false;
}

bool openDataSource(Transaction& sqlca, std::ostream& err) {
    // Said in words the operator can act on, before the driver manager is asked.
    const bool server = isServerDataSource();
    if (!server && dataSourceValue("DBQ").empty()) {
        err << "数据源 zor 尚未配置：请先在存放数据库的文件夹中启动一次 zor。\n";
        return false;
    }
    prepareLocaleForOdbc();
    if (connectDataSource(sqlca)) return true;
    const std::string& reason = sqlca.SQLErrText;
    if (!server)
        err << "无法连接数据源 zor：";
    else if (!reason.starts_with(kTablesNotCreated))
        err << kServerUnreachable;
    err << reason << '\n';
    return false;
}

}  // namespace zor
