#pragma once
// The versions of the database's layout and the steps between them. A store
// keeps the version of its layout (schema_version.h); each step turns the
// layout of one version into that of the next, and the steps run in order,
// all in one transaction, when the window or zor-cli connects.
//
// Version 0 is the layout of the stores made before they kept a version: the
// two tables as schemaDdl makes them. A new store is made in the layout of
// today (newStoreDdl) and marked with the latest version at once; only older
// stores take steps.
//
// To change the layout (a new column, a new table):
//   1. change what makes a new store, so that new stores have it: a column is
//      one row in table_columns.h (columnDefinition in table_ddl.h writes its DDL
//      for an ADD COLUMN too), a table its CREATE statements in newStoreDdl
//      (schema_upgrades.cpp), which makes a new embedded file and a new
//      server database;
//   2. append one step to kUpgrades in schema_upgrades.cpp that gives an
//      existing store the same, written for both stores (the transaction's
//      dialect);
//   3. keep a store of the version before it as a fixture
//      (tests/fixtures/schema/) and test the step on it
//      (tests/app/schema_upgrade_test.cpp), which also compares every table
//      and column of an upgraded fixture with those of a new store.
// A step never changes once released: stores in use have taken it.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

class SqlDialect;
class Transaction;

struct SchemaUpgrade {
    // What the step changes, for the failure message and the tests.
    std::string_view what;
    // Runs the step inside the upgrade's transaction; false, with SQLErrText
    // set, when the store refuses it.
    bool (*apply)(Transaction& trans);
};

// The steps in order: step i turns version i into version i + 1.
std::span<const SchemaUpgrade> schemaUpgrades();

// The version of the layout this program makes and works with.
int currentSchemaVersion();

// The statements that make a new store in today's layout, for `dialect`: the
// tables (schemaDdl), then the journal and what fills it. A new embedded file
// and a new server database are both made by them.
std::vector<std::string> newStoreDdl(const SqlDialect& dialect);

}  // namespace zor
