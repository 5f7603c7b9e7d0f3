#include "data/store/table_ddl.h"

namespace zor {

std::string columnDefinition(const Table& t, int column, const SqlDialect& dialect) {
    // SQLite does not enforce VARCHAR widths; its CHECK makes both stores
    // refuse an over-long value alike, even from another program. The system's
    // own writes check the widths before (column_width.h).
    const Column& c = t.columns[static_cast<std::size_t>(column)];
    const std::string name = quotedName(c.name);
    std::string ddl = name;
    if (c.type == ColumnType::DateTime) return ddl.append(" TIMESTAMP");
    const std::string width = std::to_string(c.width);
    ddl.append(" VARCHAR(").append(width).append(")").append(dialect.textCollation());
    if (column == t.keyColumn) ddl.append(" NOT NULL PRIMARY KEY");
    // PostgreSQL's VARCHAR(n) counts the same characters itself.
    if (!dialect.enforcesTextWidths())
        ddl.append(" CHECK (LENGTH(").append(name).append(") <= ").append(width).append(")");
    return ddl;
}

namespace {

std::string tableDdl(const Table& t, const SqlDialect& dialect) {
    std::string ddl = "CREATE TABLE ";
    ddl.append(quotedName(t.name)).append(" (");
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        if (i) ddl.append(", ");
        ddl.append(columnDefinition(t, static_cast<int>(i), dialect));
    }
    ddl.append(")");
    return ddl;
}
}  // namespace

std::vector<std::string> schemaDdl(const SqlDialect& dialect) {
    return {tableDdl(studentTable(), dialect), tableDdl(departmentTable(), dialect)};
}

}  // namespace zor
