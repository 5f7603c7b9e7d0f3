/*
 * Finds the wording of a fault by using its enum value as the index into a table, so Count must
 * not be passed in.
 */
#include "exchange/read_outcome.h"

#include <array>

namespace zor {

namespace {
// In the order of ReadFault.
constexpr std::array<std::string_view, static_cast<std::size_t>(ReadFault::Count)> kTexts{
    "太大，内存不足",
    "无法打开（不存在或没有读取权限）",
    "是空的",
    "太大，无法读取",
    "已加密，请先在办公软件中取消密码",
    "工作簿中没有工作表",
    "不是文本文件，也不是 Excel 工作簿",
};
// Missing initialisers would leave the last entries empty.
static_assert(!kTexts.back().empty(), "a fault of ReadFault without its text");
}  // namespace

std::string_view faultText(ReadFault fault) { return kTexts[static_cast<std::size_t>(fault)]; }

}  // namespace zor
