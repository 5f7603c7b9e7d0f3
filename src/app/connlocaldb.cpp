#include "app/connlocaldb.h"

#include <filesystem>

namespace zor {

std::string localDatabasePath() { return std::filesystem::current_path().string() + "/zor.mdb"; }

int connlocaldb(Transaction&, Operator&) { return 1; }

}  // namespace zor
