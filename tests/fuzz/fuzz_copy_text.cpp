// COPY's text format as the server's rows come in it: any line splits without
// a fault, and what it splits into, escaped and split again, is the same;
// any texts (cut from the input at 0x1f, 0x1e meaning null) escaped into a
// line hold no raw line end and split back into themselves.
#include <string>
#include <vector>

#include "data/store/postgres_copy.h"
#include "fuzz_support.h"

namespace {

std::string again(const std::vector<zor::TextView>& cells) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i) line.push_back('\t');
        zor::appendCopyField(line, cells[i]);
    }
    return line;
}

std::vector<zor::Text> owned(const std::vector<zor::TextView>& cells) {
    std::vector<zor::Text> out;
    for (const auto& c : cells) out.push_back(c ? zor::Text(std::string(*c)) : std::nullopt);
    return out;
}

std::string roundTrip(std::string_view input) {
    std::string room, room2;
    std::vector<zor::TextView> cells, back;
    if (zor::splitCopyLine(input, room, cells)) {
        const std::vector<zor::Text> first = owned(cells);
        if (!zor::splitCopyLine(again(cells), room2, back) || owned(back) != first)
            return "a split line escaped again splits into other cells";
    }
    std::vector<zor::Text> texts;
    std::size_t start = 0;
    while (true) {
        const std::size_t cut = input.find('\x1f', start);
        const std::string_view text = input.substr(start, cut - start);
        texts.push_back(text == "\x1e" ? std::nullopt : zor::Text(std::string(text)));
        if (cut == std::string_view::npos) break;
        start = cut + 1;
    }
    std::vector<zor::TextView> views(texts.begin(), texts.end());
    const std::string line = again(views);
    if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos)
        return "an escaped line holds a raw line end";
    if (!zor::splitCopyLine(line, room, cells) || owned(cells) != texts)
        return "escaped texts split into other texts";
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zor::fuzz::abortOn(roundTrip(zor::fuzz::asText(data, size)));
    return 0;
}
