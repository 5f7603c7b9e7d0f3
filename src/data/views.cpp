#include "data/views.h"

namespace zor {
const ViewColumn* ViewDef::find(std::string_view) const { return nullptr; }
DataView::DataView(const ViewDef& def) : def_(&def), rows_(std::make_shared<RowBuffer>(int(def.columns.size()))) {}
long DataView::retrieve(std::span<const std::string>) { return -1; }
int DataView::update() { return -1; }
bool DataView::writePending() { return false; }
}  // namespace zor
