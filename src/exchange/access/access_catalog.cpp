/*
 * Lists a database's user tables by reading its catalog with the same code that reads any other
 * table. The scan drops other objects and system tables and keeps each remaining name with its
 * definition's page; the definitions are read once the scan is over. Damage met at either stage
 * throws, so a caller gets the full list or none.
 */
#include "exchange/access/access_catalog.h"

#include <unordered_set>

#include "exchange/access/access_values.h"

namespace zor::access {

namespace {
constexpr std::uint32_t kCatalogPage = 2;
constexpr std::int32_t kTableObject = 1;
// Flags of system tables and of the catalog's own hidden tables.
constexpr std::uint32_t kSystemFlags = 0x80000000u | 0x2u;
constexpr std::uint32_t kPageOfId = 0x00ffffffu;
}  // namespace

std::vector<TableDef> userTables(const AccessFile& file) {
    const TableDef catalog = readTableDef(file, kCatalogPage, "MSysObjects");
    const int id = catalog.columnIndex("Id"), name = catalog.columnIndex("Name"),
              kind = catalog.columnIndex("Type"), flags = catalog.columnIndex("Flags");
    if (id < 0 || name < 0 || kind < 0 || flags < 0) throw Fault(kDamaged);
    struct Entry {
        std::string name;
        std::uint32_t page;
    };
    std::vector<Entry> entries;
    std::unordered_set<std::uint32_t> pages;
    forEachRow(file, catalog, [&](std::span<const Field> f) {
        const auto at = [&](int i) { return f[static_cast<std::size_t>(i)]; };
        if (at(id).null || at(name).null || at(kind).null) return true;
        if (static_cast<std::int16_t>(u16(at(kind).bytes, 0)) != kTableObject) return true;
        // A null Flags counts as no flags; either bit alone is enough to leave the table out.
        if (!at(flags).null && (u32(at(flags).bytes, 0) & kSystemFlags)) return true;
        std::string tableName = decodeText(at(name).bytes);
        if (tableName.starts_with("MSys")) return true;
        // Only the low 24 bits of the Id are the page: 0x0100002a gives page 42.
        const std::uint32_t page = u32(at(id).bytes, 0) & kPageOfId;
        // A page holds one table's definition: a catalog naming one twice is damaged.
        if (!pages.insert(page).second) throw Fault(kDamaged);
        entries.push_back({std::move(tableName), page});
        return true;
    });
    std::vector<TableDef> tables;
    tables.reserve(entries.size());
    for (Entry& e : entries) tables.push_back(readTableDef(file, e.page, std::move(e.name)));
    return tables;
}

}  // namespace zor::access
