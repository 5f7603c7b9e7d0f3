/*
 * Turns the two optional filters into a journal query and prints the result as a header line and
 * one line per record. All records are read before the first line is written, so a failed read
 * leaves standard output empty.
 */
#include "cli/cmd_journal.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <ostream>

#include "cli/batch_steps.h"
#include "cli/exit_codes.h"
#include "cli/today_option.h"
#include "cli/tsv_rows.h"
#include "data/store/journal.h"
#include "data/store/transaction.h"

namespace zor {

const char* JournalCommand::description() const {
    return "列出操作日志：何时、由谁新增、修改或删除了哪个学生（修改和删除附原来的值）";
}

void JournalCommand::configure(CLI::App& sub) {
    addDayOption(sub, "--since", since_, "只列出这一天 (YYYY-MM-DD) 及以后的记录");
    sub.add_option("--id", id_, "只列出这个身份证号的记录");
}

int JournalCommand::run(CliIo& io) {
    Transaction& sqlca = SQLCA();
    if (!openDataSource(sqlca, io.err)) return kExitUsage;
    // An option left out is an empty string, which becomes nullopt, meaning no filter; an option
    // given as "" therefore filters nothing either.
    const auto given = [](const std::string& s) {
        return s.empty() ? std::nullopt : std::optional<std::string>(s);
    };
    std::vector<PackedRow> rows;
    if (readJournal(sqlca, given(since_), given(id_), rows) < 0) {
        reportReadFailure(io.err, "读取操作日志失败：", sqlca);
        return kExitUsage;
    }
    TsvWriter out(io.out);
    const std::vector<std::string> names = journalColumnNames();
    // One vector serves the header and then each record. Its size comes from the column names, so
    // every record line has as many fields as the header, which is printed even when no record
    // matches.
    std::vector<TextView> fields(names.begin(), names.end());
    out.writeFields(fields);
    for (const PackedRow& row : rows) {
        for (std::size_t c = 0; c < fields.size(); ++c) fields[c] = row.get(static_cast<int>(c));
        out.writeFields(fields);
    }
    out.flush();
    return kExitOk;
}

}  // namespace zor
