/*
 * Turns the records at the front of a BIFF stream into a WorkbookGlobals and picks a sheet from
 * the result. The caller passes readGlobals the Bof that readBof filled in, because its version
 * decides how later records are laid out. One pass over the records collects sheets, formats and
 * settings, and whatever depends on the full set is settled after the loop. chooseSheet then works
 * on the finished sheet list and active tab.
 */
#include "exchange/xls/xls_globals.h"

#include "exchange/xls/byte_order.h"

namespace zor::xls {

// Needs four bytes of record data, the version and the substream type. With an unknown record type
// it returns false and leaves `out` as it was.
bool readBof(std::string_view stream, std::size_t at, Bof& out) {
    RecordCursor cursor(stream, at);
    Record r;
    if (!cursor.next(r) || r.data.size() < 4) return false;
    const unsigned char* p = bytesOf(r.data);
    std::uint16_t version = le16(p);
    switch (r.type) {
        case rec::kBof2:
            out.biff = 2;
            break;
        case rec::kBof3:
            out.biff = 3;
            break;
        case rec::kBof4:
            out.biff = 4;
            break;
        // From BIFF5 on the record type no longer tells the version, so the version field decides:
        // 0x0500 gives 5, while 0x0600 and values not listed give 8.
        case rec::kBof:
            // BIFF8 says 0x0600, BIFF5 and BIFF7 0x0500; a few other writers
            // put the version of the older format they follow.
            out.biff = version == 0x0500                                               ? 5
                       : version == 0x0400                                             ? 4
                       : version == 0x0300                                             ? 3
                       : (version == 0x0200 || version == 0x0007 || version == 0x0000) ? 2
                                                                                       : 8;
            break;
        default:
            return false;
    }
    out.substream = le16(p + 2);
    return true;
}

namespace {

// For BIFF8 the result is a view of `scratch`, valid only until the next call that reuses it.
// BIFF4 and later have two bytes before the string, BIFF2 and BIFF3 start with it. A BIFF8 string
// that cannot be read gives an empty code.
std::string_view rawFormatCode(const Record& r, int biff, std::string& scratch) {
    if (biff >= 8) {
        std::size_t at = 2;
        if (!readUnicodeString(r.data, at, true, scratch)) return {};
        return scratch;
    }
    if (biff >= 4) return byteString(r.data, 2, false);
    return byteString(r.data, 0, false);
}

// Appends to `out.sheets` and `rawNames` together, so index i means the same sheet in both. In
// BIFF8 the raw name stays empty because s.name is decoded here.
void readBoundSheet(const Record& r, WorkbookGlobals& out, std::vector<std::string>& rawNames) {
    if (r.data.size() < 6) return;
    const unsigned char* p = bytesOf(r.data);
    BoundSheet s;
    s.offset = le32(p);
    // The low two bits hold the visibility: 1 is hidden and 2 is very hidden, and both count as
    // hidden.
    s.hidden = (p[4] & 0x03) != 0;
    s.type = p[5];
    std::string raw;
    if (out.biff >= 8) {
        std::size_t at = 6;
        // A sheet whose name cannot be read stays in the list unnamed; dropping it would shift the
        // sheets after it against the active tab number.
        if (!readUnicodeString(r.data, at, false, s.name)) s.name.clear();
    } else {
        raw = std::string(byteString(r.data, 6, false));
    }
    // A file that claims more sheets than Excel allows is damaged; the rest are ignored.
    if (out.sheets.size() >= 65535) return;
    out.sheets.push_back(std::move(s));
    rawNames.push_back(std::move(raw));
}

}  // namespace

void readGlobals(std::string_view stream, const Bof& bof, WorkbookGlobals& out) {
    out.biff = bof.biff;
    RecordCursor cursor(stream);
    Record r;
    cursor.next(r);                     // the BOF
    std::vector<std::string> rawNames;  // BIFF5 names, decoded once the code page is known
    std::string scratch;
    while (cursor.next(r) && r.type != rec::kEof) {
        const unsigned char* p = bytesOf(r.data);
        const std::size_t n = r.data.size();
        switch (r.type) {
            // Returning here skips the finishing steps below, so a caller must test `encrypted`
            // before using the formats or sheet names.
            case rec::kFilePass:
                out.encrypted = true;
                return;
            case rec::kBoundSheet:
                readBoundSheet(r, out, rawNames);
                break;
            case rec::kWindow1:
                // The first WINDOW1 with enough data wins. The number is stored unchecked;
                // chooseSheet compares it with the sheet count.
                if (out.activeTab < 0 && n >= 12) out.activeTab = le16(p + 10);
                break;
            case rec::kCodePage:
                if (n >= 2) out.codePage = le16(p);
                break;
            case rec::kDateMode:
                if (n >= 2) out.date1904 = le16(p) == 1;
                break;
            case rec::kFormat:
                // BIFF4 leaves its first two bytes unused: formats go by their order.
                if (out.biff == 4)
                    out.formats.addFormatInOrder(rawFormatCode(r, out.biff, scratch));
                else if (n >= 2)
                    out.formats.addFormat(le16(p), rawFormatCode(r, out.biff, scratch));
                break;
            case rec::kFormat2:
                out.formats.addFormatInOrder(rawFormatCode(r, out.biff, scratch));
                break;
            case rec::kXf:
                if (n >= 4) out.formats.addXf(le16(p + 2));
                break;
            case rec::kXf3:
            case rec::kXf4:
                if (n >= 2) out.formats.addXf(p[1]);
                break;
            case rec::kXf2:
                // BIFF2 keeps the format number in the low six bits and flags in the top two: 0x4E
                // & 0x3F is 0x0E, format 14.
                if (n >= 3) out.formats.addXf(p[2] & 0x3F);
                break;
            case rec::kSst:
                // Only the position of the first SST is kept; later ones are ignored.
                if (out.biff >= 8 && out.stringsOffset == WorkbookGlobals::kNoStrings)
                    out.stringsOffset = r.offset;
                break;
            default:
                break;
        }
    }
    out.formats.finish();
    CodePageDecoder names;
    names.setCodePage(out.codePage);
    // BIFF8 names have an empty raw entry and are passed over, so nothing is appended to a name
    // already decoded.
    for (std::size_t i = 0; i < out.sheets.size(); ++i)
        if (!rawNames[i].empty()) names.append(out.sheets[i].name, rawNames[i]);
}

// An active worksheet is taken even when it is hidden. With types {2, 0, 0}, active tab 0 and
// sheet 1 hidden, tab 0 is a chart, so the first loop returns 2; were sheet 2 hidden as well, the
// second loop would return 1.
int chooseSheet(const WorkbookGlobals& globals) {
    const auto& sheets = globals.sheets;
    auto isWorksheet = [&](std::size_t i) { return sheets[i].type == 0; };
    if (globals.activeTab >= 0 && static_cast<std::size_t>(globals.activeTab) < sheets.size() &&
        isWorksheet(static_cast<std::size_t>(globals.activeTab)))
        return globals.activeTab;
    for (std::size_t i = 0; i < sheets.size(); ++i)
        if (isWorksheet(i) && !sheets[i].hidden) return static_cast<int>(i);
    for (std::size_t i = 0; i < sheets.size(); ++i)
        if (isWorksheet(i)) return static_cast<int>(i);
    return -1;
}

}  // namespace zor::xls
