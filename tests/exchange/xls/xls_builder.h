/*
 * Builds .xls bytes in memory in two layers. The record functions turn rows, columns, texts and
 * numbers into BIFF records held in plain strings, which a test joins in the order the stream
 * needs; workbookStream frames them with a sheet list and computed offsets. compoundFile then
 * wraps finished streams into a file image. Nothing here checks its input, so a test can pass
 * counts, indexes or lengths that contradict each other and get exactly those bytes.
 */
#pragma once
// A tiny writer of BIFF records and compound files for the .xls reader's
// tests: each test puts together exactly the records it is about.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zor::xlstest {

// Each appending call returns the object itself, so a payload is one chain, taken out through s at
// the end. Integers go in low byte first, whatever the host's order.
class Bytes {
  public:
    // Keeps the low eight bits only, so u16 can pass its value unmasked: 0x1234 gives 0x34, then
    // 0x12.
    Bytes& u8(unsigned v) {
        s.push_back(static_cast<char>(v & 0xFF));
        return *this;
    }
    Bytes& u16(unsigned v) { return u8(v).u8(v >> 8); }
    Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& f64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return u32(static_cast<std::uint32_t>(bits)).u32(static_cast<std::uint32_t>(bits >> 32));
    }
    Bytes& raw(std::string_view b) {
        s.append(b);
        return *this;
    }
    std::string s;
};

// The length counts the payload without the four header bytes and has 16 bits, so a payload must
// stay below 65,536 bytes.
inline std::string record(std::uint16_t type, const std::string& payload) {
    return Bytes().u16(type).u16(static_cast<unsigned>(payload.size())).raw(payload).s;
}

// The characters of a BIFF8 string: compressed when every one is below 256.
inline std::string characters(std::u16string_view text, bool& highByte) {
    // One wide character makes the whole string two bytes each: café takes four bytes because é is
    // 0xE9, while a single Chinese character in it would double the rest too.
    highByte = false;
    for (char16_t c : text)
        if (c > 0xFF) highByte = true;
    Bytes b;
    for (char16_t c : text) highByte ? b.u16(c) : b.u8(c);
    return b.s;
}

// XLUnicodeString with a 16-bit (or 8-bit) count.
inline std::string unicodeString(std::u16string_view text, bool countIs16Bit = true) {
    // The count is in UTF-16 units, not bytes: 学生 has count 2 and four bytes of text. With the
    // 8-bit count a text must stay under 256 units.
    bool high = false;
    std::string chars = characters(text, high);
    Bytes b;
    countIs16Bit ? b.u16(static_cast<unsigned>(text.size()))
                 : b.u8(static_cast<unsigned>(text.size()));
    return b.u8(high ? 1 : 0).raw(chars).s;
}

inline std::string bof(std::uint16_t substream, int biff = 8) {
    Bytes b;
    if (biff == 8)
        return record(0x0809, b.u16(0x0600).u16(substream).u16(0x0DBB).u16(0x07CC).u32(0).u32(6).s);
    if (biff == 5) return record(0x0809, b.u16(0x0500).u16(substream).u16(0x0DBB).u16(0x07CC).s);
    const std::uint16_t type = biff == 2 ? 0x0009 : biff == 3 ? 0x0209 : 0x0409;
    return record(type, b.u16(biff == 2 ? 2 : 0).u16(substream).s);
}
inline std::string eof() { return record(0x000A, ""); }

// Row and column count from zero, so (1, 2) is C2. The third field is the position of an XF record
// in the globals, not a format number.
inline std::string cellHead(unsigned row, unsigned col, unsigned xf) {
    return Bytes().u16(row).u16(col).u16(xf).s;
}
inline std::string number(unsigned row, unsigned col, double v, unsigned xf = 0) {
    return record(0x0203, Bytes().raw(cellHead(row, col, xf)).f64(v).s);
}
// v is the encoded value, made by the caller: (7 << 2) | 2 stands for the integer 7.
inline std::string rk(unsigned row, unsigned col, std::uint32_t v, unsigned xf = 0) {
    return record(0x027E, Bytes().raw(cellHead(row, col, xf)).u32(v).s);
}
inline std::string labelSst(unsigned row, unsigned col, std::uint32_t index, unsigned xf = 0) {
    return record(0x00FD, Bytes().raw(cellHead(row, col, xf)).u32(index).s);
}
inline std::string label(unsigned row, unsigned col, std::u16string_view text, unsigned xf = 0) {
    return record(0x0204, cellHead(row, col, xf) + unicodeString(text));
}
inline std::string boolErr(unsigned row, unsigned col, unsigned value, bool error) {
    return record(0x0205, Bytes().raw(cellHead(row, col, 0)).u8(value).u8(error).s);
}
// FORMULA with an 8-byte cached result and a token list of one constant.
inline std::string formula(unsigned row, unsigned col, const std::string& result, unsigned xf = 0) {
    return record(0x0006,
                  Bytes().raw(cellHead(row, col, xf)).raw(result).u16(0).u32(0).u16(1).u8(0x1E).s);
}
inline std::string numberResult(double v) { return Bytes().f64(v).s; }
// A cached result that is not a number: 0 text, 1 boolean, 2 error, 3 empty text.
inline std::string specialResult(unsigned kind, unsigned value = 0) {
    // The closing 0xFFFF lies where a double keeps its sign and exponent; all ones there is a NaN,
    // so this cannot pass for an ordinary number. For kind 0 the text has to follow in a
    // stringRecord.
    return Bytes().u8(kind).u8(0).u8(value).u8(0).u16(0).u16(0xFFFF).s;
}
inline std::string stringRecord(std::u16string_view text) {
    return record(0x0207, unicodeString(text));
}
inline std::string format(unsigned index, std::u16string_view code) {
    return record(0x041E, Bytes().u16(index).raw(unicodeString(code)).s);
}
// A cell XF naming a number format.
inline std::string xf(unsigned formatIndex) {
    return record(0x00E0, Bytes().u16(0).u16(formatIndex).u16(0).raw(std::string(14, '\0')).s);
}
// activeTab counts from zero over the whole sheet list, charts and hidden sheets included.
inline std::string window1(unsigned activeTab) {
    return record(
        0x003D,
        Bytes().u16(0).u16(0).u16(0).u16(0).u16(0x38).u16(activeTab).u16(0).u16(1).u16(600).s);
}

// An SST split over CONTINUE records: `pieces` are the payloads after the
// first, each given whole (option bytes included) by the test.
inline std::string sst(unsigned count, const std::string& first,
                       const std::vector<std::string>& continues = {}) {
    // The count is not compared with the strings given, so a test can claim more than it delivers.
    std::string out = record(0x00FC, Bytes().u32(count).u32(count).raw(first).s);
    for (const auto& c : continues) out += record(0x003C, c);
    return out;
}

struct Sheet {
    std::u16string name;
    std::string records;  // between the sheet's BOF and EOF
    unsigned hidden = 0;
    unsigned type = 0;  // 0 worksheet, 2 chart
};

// A workbook stream: the globals (BOF, `globals`, the sheet list, EOF) and the sheets.
inline std::string workbookStream(const std::string& globals, const std::vector<Sheet>& sheets,
                                  int biff = 8) {
    // Runs twice for each sheet, first to measure and then with the true offset. Before BIFF8 the
    // name has no option byte and takes one byte a character.
    auto boundSheet = [&](const Sheet& s, std::uint32_t offset) {
        Bytes b;
        b.u32(offset).u8(s.hidden).u8(s.type);
        if (biff == 8) return record(0x0085, b.raw(unicodeString(s.name, false)).s);
        b.u8(static_cast<unsigned>(s.name.size()));
        for (char16_t c : s.name) b.u8(c);
        return record(0x0085, b.s);
    };
    std::string head = bof(0x0005, biff) + globals;
    std::size_t listSize = 0;
    for (const auto& s : sheets) listSize += boundSheet(s, 0).size();
    // The 4 is the EOF record that closes the globals. With empty globals and one BIFF8 sheet
    // named Sheet1, the BOF takes 20 bytes and the list 18, so the sheet starts at 42.
    std::uint32_t at = static_cast<std::uint32_t>(head.size() + listSize + 4);
    std::string list, bodies;
    for (const auto& s : sheets) {
        std::string body = bof(s.type == 2 ? 0x0020 : 0x0010, biff) + s.records + eof();
        // Must come before body is appended, as the size of bodies so far is this sheet's distance
        // from the first one.
        list += boundSheet(s, at + static_cast<std::uint32_t>(bodies.size()));
        bodies += body;
    }
    return head + list + eof() + bodies;
}

// A compound file (512-byte sectors) holding the streams in its root storage;
// streams under 4,096 bytes go to the mini stream as the format wants.
struct CompoundFileImage {
    std::string bytes;
    std::vector<std::uint32_t> firstSector;  // of each big stream, else of its mini stream run
    static std::size_t sectorOffset(std::uint32_t s) { return 512 + 512 * std::size_t(s); }
    // Relies on compoundFile putting the FAT into the first sectors, right behind the 512-byte
    // header.
    void setFat(std::uint32_t sector, std::uint32_t next) {
        std::uint32_t v = next;
        std::memcpy(bytes.data() + 512 + 4 * sector, &v, 4);
    }
};

// Sector numbers are given out in the order FAT, directory, mini FAT, mini stream, big streams,
// and the bytes are written in that same order; changing one without the other breaks the chains.
// The header has room for 109 FAT sectors and no more are linked, which limits an image to 13,952
// sectors, about 7 MB.
inline CompoundFileImage compoundFile(
    const std::vector<std::pair<std::u16string, std::string>>& streams) {
    constexpr std::uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSect = 0xFFFFFFFD;
    auto sectorsFor = [](std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit; };
    std::string mini;
    std::vector<std::uint32_t> miniFat, starts(streams.size());
    std::size_t bigSectors = 0;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const std::string& data = streams[i].second;
        if (data.size() >= 4096) {
            bigSectors += sectorsFor(data.size(), 512);
            continue;
        }
        const std::uint32_t first = static_cast<std::uint32_t>(mini.size() / 64);
        const std::size_t n = sectorsFor(data.size(), 64);
        for (std::size_t k = 0; k < n; ++k)
            miniFat.push_back(k + 1 < n ? first + static_cast<std::uint32_t>(k) + 1 : kEnd);
        starts[i] = n ? first : kEnd;
        mini += data;
        // The outer remainder turns a gap of 64 into 0, so a full last mini sector gets no empty
        // one behind it. The padding also keeps the division that finds the next stream's start
        // exact.
        mini.resize(mini.size() + (64 - mini.size() % 64) % 64, '\0');
    }
    const std::size_t entries = streams.size() + 1;
    const std::size_t dirSectors = sectorsFor(entries * 128, 512);
    const std::size_t miniFatSectors = sectorsFor(miniFat.size() * 4, 512);
    const std::size_t miniSectors = sectorsFor(mini.size(), 512);
    std::size_t fatSectors = 1;
    // A FAT sector holds 128 entries and needs an entry itself, so adding one can call for
    // another; hence a loop.
    while (fatSectors * 128 < fatSectors + dirSectors + miniFatSectors + miniSectors + bigSectors)
        ++fatSectors;
    std::vector<std::uint32_t> fat;
    // The size of fat is the next unused sector number. Asking for three sectors when it is 2
    // appends 3, 4 and the end mark and returns 2; asking for none returns the end mark.
    auto chainOf = [&](std::size_t n) {
        const std::uint32_t first = static_cast<std::uint32_t>(fat.size());
        for (std::size_t k = 0; k < n; ++k)
            fat.push_back(k + 1 < n ? first + static_cast<std::uint32_t>(k) + 1 : kEnd);
        return n ? first : kEnd;
    };
    for (std::size_t k = 0; k < fatSectors; ++k) fat.push_back(kFatSect);
    const std::uint32_t dirStart = chainOf(dirSectors);
    const std::uint32_t miniFatStart = chainOf(miniFatSectors);
    const std::uint32_t miniStart = chainOf(miniSectors);
    std::string body;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        if (streams[i].second.size() < 4096) continue;
        starts[i] = chainOf(sectorsFor(streams[i].second.size(), 512));
        body += streams[i].second;
        body.resize(sectorsFor(body.size(), 512) * 512, '\0');
    }
    // Has to wait for the last chain, since chainOf takes its numbers from the size of fat.
    fat.resize(fatSectors * 128, kFree);

    // The fields add up to exactly 512 bytes, so sector 0 starts right behind them. The 9 and the
    // 6 are the sector sizes as powers of two, 512 and 64.
    Bytes header;
    header.raw("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1").raw(std::string(16, '\0'));
    header.u16(0x3E).u16(3).u16(0xFFFE).u16(9).u16(6).raw(std::string(6, '\0'));
    header.u32(0).u32(static_cast<std::uint32_t>(fatSectors)).u32(dirStart).u32(0).u32(4096);
    header.u32(miniFat.empty() ? kEnd : miniFatStart)
        .u32(static_cast<std::uint32_t>(miniFatSectors));
    header.u32(kEnd).u32(0);
    for (std::size_t k = 0; k < 109; ++k)
        header.u32(k < fatSectors ? static_cast<std::uint32_t>(k) : kFree);

    auto entry = [](std::u16string_view name, unsigned type, std::uint32_t right,
                    std::uint32_t child, std::uint32_t start, std::uint32_t size) {
        // An entry is 128 bytes, four to a sector. The name field has 64 bytes with its
        // terminator, so a name may have 31 characters; the stored length counts bytes and the
        // terminator, 18 for Workbook.
        Bytes e;
        for (char16_t c : name) e.u16(c);
        e.u16(0);
        e.s.resize(64, '\0');
        e.u16(static_cast<unsigned>(2 * (name.size() + 1))).u8(type).u8(1);
        e.u32(0xFFFFFFFF).u32(right).u32(child).raw(std::string(16 + 4 + 16, '\0'));
        return e.u32(start).u32(size).u32(0).s;
    };
    // The root's start and size describe the mini stream, so its size is taken here, before mini
    // is padded to whole sectors below.
    std::string dir =
        entry(u"Root Entry", 5, 0xFFFFFFFF, streams.empty() ? 0xFFFFFFFF : 1,
              mini.empty() ? kEnd : miniStart, static_cast<std::uint32_t>(mini.size()));
    // Entry 0 is the root, so stream i is entry i + 1 and names entry i + 2 as its right sibling;
    // the last names none.
    for (std::size_t i = 0; i < streams.size(); ++i)
        dir += entry(streams[i].first, 2,
                     i + 1 < streams.size() ? static_cast<std::uint32_t>(i + 2) : 0xFFFFFFFF,
                     0xFFFFFFFF, starts[i], static_cast<std::uint32_t>(streams[i].second.size()));
    dir.resize(dirSectors * 512, '\0');

    Bytes out;
    out.raw(header.s);
    for (std::uint32_t v : fat) out.u32(v);
    out.raw(dir);
    Bytes mf;
    for (std::uint32_t v : miniFat) mf.u32(v);
    // Bytes of 0xFF read as free entries.
    mf.s.resize(miniFatSectors * 512, '\xFF');
    out.raw(mf.s);
    mini.resize(miniSectors * 512, '\0');
    out.raw(mini).raw(body);
    return {out.s, starts};
}

}  // namespace zor::xlstest
