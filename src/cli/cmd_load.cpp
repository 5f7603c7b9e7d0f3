#include "cli/cmd_load.h"

#include <CLI/CLI.hpp>

#include <ostream>

#include "app/datasource_definition.h"
#include "cli/batch_steps.h"
#include "cli/exit_codes.h"
#include "cli/tsv_rows.h"
#include "data/student_save.h"
#include "data/transaction.h"
#include "data/views.h"
#include "exchange/workbook_writer.h"
#include "validation/batch_check.h"

namespace zor {

namespace {

// Connects SQLCA to the data source zor, which the window program sets up on its first start.
bool connectDataSource(Transaction& sqlca, std::ostream& err) {
    if (dataSourceValue("DBQ").empty()) {
        err << "数据源 zor 尚未配置：请先在存放数据库的文件夹中启动一次 zor。\n";
        return false;
    }
    prepareLocaleForOdbc();
    sqlca.DBMS = "ODBC";
    sqlca.AutoCommit = false;
    sqlca.DBParm = "ConnectString='DSN=zor;UID=;PWD='";
    if (sqlca.connect()) return true;
    err << "无法连接数据源 zor：" << sqlca.SQLErrText << '\n';
    return false;
}

}  // namespace

const char* LoadCommand::description() const {
    return "导入工作簿、做数据校验，并像“保存”一样把正确的行存入数据源 zor";
}

void LoadCommand::configure(CLI::App& sub) {
    sub.add_option("FILE", file_, "工作簿 (.xlsx .xls .csv .txt)")->required();
    sub.add_option("--errors", errors_, "有误学生信息导出到此 .xlsx");
    sub.add_option("--today", today_, "当天日期 YYYY-MM-DD（默认本机日期）");
}

int LoadCommand::run(CliIo& io) {
    const auto today = todayOption(today_, io.err);
    if (!today) return kExitUsage;
    Transaction& sqlca = SQLCA();
    if (!connectDataSource(sqlca, io.err)) return kExitUsage;

    DataView entry(viewD3());
    entry.setTransObject(sqlca);
    RowBuffer erroneous(col::kStudentCount);
    if (!importInto(file_, entry.rows(), io.err)) return kExitUnreadable;
    runBatchCheck(entry.rows(), erroneous, storedIdentityNumbers(sqlca), *today);
    if (!exportIfWanted(erroneous, errors_, io.err)) return kExitUsage;
    const std::size_t correct = entry.rows().rowCount();
    io.out << "rows " << correct + erroneous.rowCount() << " correct " << correct << " erroneous "
           << erroneous.rowCount() << '\n';

    if (auto fault = requiredFieldMessage(viewD3(), entry.rows())) {
        io.err << *fault << '\n';
        return kExitUsage;
    }
    const StoreResult stored = storeEntryRows(entry, sqlca);
    if (!stored.ok) {
        io.err << "保存失败\n" << stored.reason << '\n';
        return kExitUsage;
    }
    io.out << "saved " << correct << '\n';
    return erroneous.rowCount() ? kExitErroneous : kExitOk;
}

const char* DumpCommand::description() const {
    return "把数据源 zor 中的学生（按学生列表的顺序）写成工作簿，或以制表符分隔写到标准输出";
}

void DumpCommand::configure(CLI::App& sub) {
    sub.add_option("OUT", out_, "要写的 .xlsx 文件（省略时写到标准输出）");
}

int DumpCommand::run(CliIo& io) {
    Transaction& sqlca = SQLCA();
    if (!connectDataSource(sqlca, io.err)) return kExitUsage;
    DataView list(viewD1());
    list.setTransObject(sqlca);
    if (list.retrieve() < 0) {
        io.err << "读取学生信息失败：" << sqlca.SQLErrText << '\n';
        return kExitUsage;
    }
    if (out_.empty()) {
        writeTsvRows(io.out, list.rows());
        io.out.flush();
        return kExitOk;
    }
    return exportIfWanted(list.rows(), out_, io.err) ? kExitOk : kExitUsage;
}

}  // namespace zor
