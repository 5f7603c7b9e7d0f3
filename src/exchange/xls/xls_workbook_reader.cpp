/*
 * Takes an .xls from a path or from memory down to the reading of one worksheet. The head of the
 * file decides between a compound file, whose Workbook or Book stream is pulled out, and a bare
 * BIFF stream, which is the file itself. Both ways meet in readWorkbookStream, which reads the
 * first BOF, then the globals, and passes a sheet's offset to readWorksheet. The globals have to
 * come first, since the encryption flag and the sheet list are taken from them. Faults carry no
 * file name until the entry point that knows the path adds it.
 */
#include "exchange/xls/xls_workbook_reader.h"

#include <limits>

#include "exchange/xls/byte_order.h"
#include "exchange/xls/cfb_container.h"
#include "exchange/xls/xls_globals.h"

namespace zor::xls {

namespace {

ReadOutcome failure(std::string fault) { return ReadOutcome::failed(std::move(fault)); }

// Why a compound file without a workbook stream cannot be read.
std::string noWorkbookFault(const CompoundFile& cfb) {
    if (cfb.findStream({"EncryptedPackage"}) >= 0)  // a protected xlsx
        return std::string(faultText(ReadFault::Encrypted));
    if (cfb.findStream({"WordDocument"}) >= 0) return "是 Word 文档，不是 Excel 工作簿";
    if (cfb.findStream({"PowerPoint Document"}) >= 0)
        return "是 PowerPoint 演示文稿，不是 Excel 工作簿";
    return "不是 Excel 工作簿（OLE 复合文件中没有 Workbook 数据流）";
}

// Words the fault for a stream whose first BOF is neither a worksheet nor a BIFF5 or later globals
// substream. A chart with biff 4 is named "Excel 4.0"; a globals substream with biff below 5 has
// no case here and gets the default, the damaged-stream text.
std::string substreamFault(const Bof& bof) {
    const std::string version = "Excel " + std::to_string(bof.biff == 5 ? 5 : bof.biff) + ".0";
    switch (bof.substream) {
        case kWorkspaceSubstream:
            return "是 Excel 4.0 多表工作簿，无法读取" + std::string(kSaveAsXlsxHint);
        case kChartSubstream:
            return "是 " + version + " 图表，其中没有工作表";
        case kMacroSubstream:
            return "是 " + version + " 宏表，不是工作表";
        default:
            return "已损坏（工作簿数据流的开头不正确）";
    }
}

}  // namespace

bool looksLikeBareBiff(std::string_view head) {
    // The first eight bytes are enough: the BOF's type, its length, version and substream.
    if (head.size() < 8) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(head.data());
    const std::uint16_t type = le16(p), length = le16(p + 2), substream = le16(p + 6);
    if (type != rec::kBof2 && type != rec::kBof3 && type != rec::kBof4) return false;
    // The length counts the record's body without its four header bytes. Four is the least that
    // holds both version and substream, so the substream read at offset 6 really belongs to this
    // record.
    if (length < 4 || length > 16) return false;
    return substream == kWorksheetSubstream || substream == kWorkspaceSubstream ||
           substream == kChartSubstream || substream == kMacroSubstream;
}

ReadOutcome readWorkbookStream(std::string_view stream, SheetSink& sink,
                               const SheetReadOptions& options) {
    // BIFF stores a sheet's position in 32 bits, so a longer stream could not be addressed
    // throughout.
    if (stream.size() > std::numeric_limits<std::uint32_t>::max())
        return ReadOutcome::failed(ReadFault::TooLarge);
    Bof bof;
    if (!readBof(stream, 0, bof)) return failure("已损坏（工作簿数据流不是以 BOF 记录开头）");
    WorkbookGlobals globals;
    // BIFF2-BIFF4 (and an odd BIFF5 writer): the stream is the only worksheet.
    if (bof.substream == kWorksheetSubstream) {
        readGlobals(stream, bof, globals);
        // Tested before any cell is decoded, because the records of an encrypted stream would be
        // read as garbage.
        if (globals.encrypted) return ReadOutcome::failed(ReadFault::Encrypted);
        return readWorksheet(stream, 0, globals, sink, options);
    }
    if (bof.substream != kGlobalsSubstream || bof.biff < 5) return failure(substreamFault(bof));
    readGlobals(stream, bof, globals);
    if (globals.encrypted) return ReadOutcome::failed(ReadFault::Encrypted);
    const int chosen = chooseSheet(globals);
    if (chosen < 0) return ReadOutcome::failed(ReadFault::NoWorksheet);
    const BoundSheet& sheet = globals.sheets[static_cast<std::size_t>(chosen)];
    // Filled only to prove that the offset, which comes from the file, lands on a BOF record;
    // readWorksheet is given the offset, not this record.
    Bof sheetBof;
    if (!readBof(stream, sheet.offset, sheetBof))
        return failure("已损坏（工作表“" + sheet.name + "”的位置不正确）");
    return readWorksheet(stream, sheet.offset, globals, sink, options);
}

namespace {

ReadOutcome readXlsSource(ByteSource& source, SheetSink& sink, const SheetReadOptions& options) {
    char head[8] = {};
    const std::size_t got = source.readAt(0, head, sizeof head);
    if (got == 0) return ReadOutcome::failed(ReadFault::Empty);
    // Owns the bytes whenever `stream` is not a view of the source's own, so it has to outlive the
    // readWorkbookStream call at the end.
    std::string storage;
    std::string_view stream;
    // A file cut inside the signature, say after its first three bytes, would otherwise go to the
    // bare BIFF branch and be reported as no workbook at all.
    if (got < kCompoundFileSignature.size() &&
        kCompoundFileSignature.substr(0, got) == std::string_view(head, got))
        return failure("已损坏（OLE 复合文件头不完整）");
    if (hasCompoundFileSignature(std::string_view(head, got))) {
        CompoundFile cfb;
        if (std::string fault = cfb.open(source); !fault.empty()) return failure(fault);
        const int entry = cfb.findStream({"Workbook", "Book"});
        if (entry < 0) return failure(noWorkbookFault(cfb));
        // `cfb` ends with this block while `stream` is used after it, so the view must rest on
        // `storage` or on the source.
        if (std::string fault = cfb.readStream(entry, storage, stream); !fault.empty())
            return failure(fault);
    } else {
        // A bare BIFF stream: the file is the stream.
        stream = source.whole();
        // An empty view here means the source has no bytes to lend, so they are read into
        // `storage`.
        if (stream.empty()) {
            storage.resize(static_cast<std::size_t>(source.size()));
            // The inner read runs first; the resize then trims to what really arrived, so a short
            // read leaves no tail of zeros.
            storage.resize(source.readAt(0, storage.data(), storage.size()));
            stream = storage;
        }
        if (!looksLikeBareBiff(stream)) return failure("不是 Excel 工作簿");
    }
    return readWorkbookStream(stream, sink, options);
}

}  // namespace

ReadOutcome readXlsBytes(std::string_view file, SheetSink& sink, const SheetReadOptions& options) {
    MemorySource source(file);
    return readXlsSource(source, sink, options);
}

}  // namespace zor::xls

namespace zor {

ReadOutcome readXlsActiveSheet(const std::string& path, SheetSink& sink,
                               const SheetReadOptions& options) {
    xls::FileSource file;
    if (!file.open(path)) return ReadOutcome::failed(fileFault(path, ReadFault::CannotOpen));
    ReadOutcome outcome = xls::readXlsSource(file, sink, options);
    // An empty fault marks success or a cancelled read, so the path is put only on a real one.
    if (!outcome.fault.empty()) outcome.fault = fileFault(path, outcome.fault);
    return outcome;
}

}  // namespace zor
