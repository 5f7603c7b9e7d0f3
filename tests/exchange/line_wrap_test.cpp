// Line breaking with a simple measure: a CJK character two units wide, any
// other character one.
#include "exchange/line_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zor {
namespace {

// Width is decided by the lead byte alone: 0xE0 and above counts two, so three- and four-byte
// characters are wide, while the two-byte middle dot counts one. The invalid bytes 0xFF and 0xFE
// also count two.
double units(std::string_view s) {
    double w = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) == 0x80) continue;  // continuation byte
        w += b >= 0xE0 ? 2 : 1;
    }
    return w;
}

struct WrapCase {
    const char* name;
    std::string text;
    double room;
    std::vector<std::string> lines;
};

// The lines follow from the units. In "一二，三四" with room 4, 一二 fills the line, but the comma may
// not start the next one, so 二 moves down with it. In the name with the dot, 尔·买 takes 5 of 6
// units and another 买 would make 7.
TEST(WrapText, BreaksLikeChineseText) {
    const std::vector<WrapCase> cases = {
        {"empty", "", 10, {}},
        {"fits", "abc", 3, {"abc"}},
        {"between any two ideographs", "一二三四五六七", 6, {"一二三", "四五六", "七"}},
        {"a comma never starts a line", "一二，三四", 4, {"一", "二，", "三四"}},
        {"an opening bracket never ends one", "一二（三）", 6, {"一二", "（三）"}},
        {"the middle dot of a name stays on its line",
         "古丽娜尔·买买提",
         6,
         {"古丽娜", "尔·买", "买提"}},
        {"words stay whole", "Room 1203 Building 5", 10, {"Room 1203", "Building 5"}},
        {"spaces at a break are dropped", "ab   cd", 3, {"ab", "cd"}},
        {"a word wider than a line is cut",
         "410105199003070004",
         7,
         {"4101051", "9900307", "0004"}},
        {"digits go with the ideograph after them", "2018级计算机", 6, {"2018级", "计算机"}},
        {"one character a line when the room is too small", "一二", 1, {"一", "二"}},
        {"invalid bytes are kept, one a character", "\xff\xfe", 1, {"\xff", "\xfe"}},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wrapText(c.text, c.room, units), c.lines);
    }
}

TEST(WrapText, EveryLineFitsAndNothingIsLost) {
    const std::string address =
        "新疆维吾尔自治区乌鲁木齐市天山区解放南路（二道桥）123号，3单元 502室";
    // Room 2 is the least in which every character fits. There "（二" is too wide for one line, so
    // fitting the room has to win over keeping the bracket off the line's end.
    for (double room = 2; room <= 40; room += 1) {
        SCOPED_TRACE("room " + std::to_string(room));
        std::string joined;
        for (const std::string& line : wrapText(address, room, units)) {
            EXPECT_LE(units(line), room) << line;
            EXPECT_FALSE(line.empty());
            joined += line;
        }
        std::string withoutSpaces = address;
        // Spaces at a break are dropped and others are kept, so both sides are compared without
        // them.
        std::erase(withoutSpaces, ' ');
        std::erase(joined, ' ');
        EXPECT_EQ(joined, withoutSpaces);
    }
}

}  // namespace
}  // namespace zor
