#pragma once
// The message of a failed write: the command's own words, then on a second
// line the database's reason (which identity number is already stored, ...).
#include <string>
#include <string_view>

namespace zor {

inline std::string withReason(std::string_view text, std::string_view reason) {
    std::string message(text);
    if (!reason.empty()) message.append("\n").append(reason);
    return message;
}

}  // namespace zor
