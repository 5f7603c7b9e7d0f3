#pragma once
// The tables' CREATE statements as a store of one dialect writes them: the
// columns' types, collation, key and width checks (schema.h holds the tables).
#include <string>
#include <vector>

#include "data/store/sql_dialect.h"
#include "data/tables/schema.h"

namespace zor {

// One column as CREATE TABLE and ALTER TABLE ... ADD COLUMN write it: its
// quoted name, type, collation, key and width check for the store's dialect.
std::string columnDefinition(const Table& table, int column, const SqlDialect& dialect);

// CREATE TABLE statements of the students' and the departments' table, in
// that order, for the store's dialect.
std::vector<std::string> schemaDdl(const SqlDialect& dialect = sqliteDialect());

}  // namespace zor
