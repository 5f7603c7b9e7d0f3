#pragma once
// The version of the layout a store holds (schema_upgrades.h lists the
// versions and the steps between them), kept where the store's dialect says:
// the embedded store in its file's header (PRAGMA user_version), the server
// in a table of one row (zor_schema).
#include <span>
#include <string>
#include <string_view>

namespace zor {

class Transaction;
struct SchemaUpgrade;

// The version the connected store holds: 0 for one that keeps none. False,
// with SQLErrText set, when it cannot be read.
bool readSchemaVersion(Transaction& trans, int& version);

// "数据库的版本为 3，比本程序所用的版本 2 新……": a store a newer zor has
// upgraded, which this program must not write.
std::string newerStoreText(int storeVersion, int programVersion);

// Brings the connected store to currentSchemaVersion(): the steps from its
// version on run in one transaction (which another desk's upgrade waits for),
// and the store is marked with the new version. A server database without
// either table is new: it gets today's layout (newStoreDdl) and no step. Any
// other store without the students' table takes no step (a broken file, which
// the start-up check reports; a server table dropped, which
// ensureServerTables makes again). False,
// with the operator's words in SQLErrText and nothing changed, when the store
// is newer than the program or refuses a step.
bool upgradeSchema(Transaction& trans);
// The same with steps of the caller's (the tests'), the last version being
// their number.
bool upgradeSchema(Transaction& trans, std::span<const SchemaUpgrade> steps);

}  // namespace zor
