#include "data/schema_upgrades.h"

#include <array>

namespace zor {

namespace {

// 0 -> 1: the store learns to keep its version. The layout is that of version
// 0; marking the store (done after every step) is all there is to it.
bool keepVersion(Transaction&) { return true; }

constexpr std::array kUpgrades{
    SchemaUpgrade{"数据库开始记录自己的版本", keepVersion},
};

}  // namespace

std::span<const SchemaUpgrade> schemaUpgrades() { return kUpgrades; }

int currentSchemaVersion() { return static_cast<int>(kUpgrades.size()); }

}  // namespace zor
