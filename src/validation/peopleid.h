#pragma once
// The check of a Chinese resident identity number (GB 11643-1999): 15 or 18
// characters, birth date, sequence digit parity, ISO 7064 MOD 11-2 check character.
#include <optional>
#include <string_view>

#include "data/text/date.h"
#include "data/text/value.h"

namespace zor {

// Faults in the order they are tested; the messages are the system's own texts.
enum class IdFault {
    None,
    Length,       // "长度错误"
    Format,       // "格式错误"
    BirthFormat,  // "出生日期格式错误"
    BirthRange,   // "出生日期范围错误"
    CheckChar,    // "校验位不正确"
};

// The message of a fault; empty for IdFault::None.
std::string_view idFaultMessage(IdFault f);

// The outcome of one check, without any heap allocation.
struct IdCheck {
    bool isNull = false;  // the input was null: no fault, no results
    IdFault fault = IdFault::None;
    char id15[15] = {};     // set when valid
    char id18[18] = {};     // set when valid (a final lower-case x kept)
    bool hasBirth = false;  // set when valid, and on a check-character fault
    Date birthday;
    char sex = 0;  // '1' or '2' when hasBirth

    bool valid() const { return !isNull && fault == IdFault::None; }
    std::string_view id15View() const { return {id15, sizeof id15}; }
    std::string_view id18View() const { return {id18, sizeof id18}; }
};

IdCheck checkPeopleId(std::optional<std::string_view> id, const Date& today);

// The same for a number known to be present; the view travels in registers,
// which matters when it is made right before the call (a line just read).
IdCheck checkPresentPeopleId(std::string_view id, const Date& today);

// The system's function with its six arguments: the number (null-able) in; the
// 15- and 18-character forms, birth date, sex code and fault message out (each
// null when not set). Callers judge by the message.
bool of_check_peopleid(std::optional<std::string_view> as_id, Text& as_id15, Text& as_id18,
                       std::optional<Date>& ad_birthday, Text& as_sex, Text& as_msg,
                       const Date& today = localToday());

}  // namespace zor
