#include "exchange/read_outcome.h"

namespace zor {

std::string_view faultText(ReadFault fault) {
    switch (fault) {
        case ReadFault::OutOfMemory:
            return "太大，内存不足";
        case ReadFault::CannotOpen:
            return "无法打开（不存在或没有读取权限）";
        case ReadFault::Empty:
            return "是空的";
        case ReadFault::TooLarge:
            return "太大，无法读取";
        case ReadFault::Encrypted:
            return "已加密，请先在办公软件中取消密码";
        case ReadFault::NoWorksheet:
            return "工作簿中没有工作表";
        case ReadFault::NotText:
            return "不是文本文件，也不是 Excel 工作簿";
    }
    return "无法读取";
}

}  // namespace zor
