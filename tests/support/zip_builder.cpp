/*
 * Turns parts held in memory into a zip on disk. writeZip opens, fills and closes one entry per
 * part in list order and stops at the first failure, still closing the archive; oneSheetWorkbook
 * supplies linked parts that can be handed to it.
 */
#include "support/zip_builder.h"

#include <zip.h>
#include <zlib.h>

namespace zor::test {

bool writeZip(const std::string& path, const std::vector<ZipPart>& parts, bool deflate) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const ZipPart& part : parts) {
        zip_fileinfo info{};
        const int method = deflate ? Z_DEFLATED : 0;
        if (zipOpenNewFileInZip64(zip, part.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                  method, Z_DEFAULT_COMPRESSION,
                                  part.data.size() >= 0xFFFFFFFFu) != ZIP_OK) {
            ok = false;
            // No entry is open after a failed open, so the loop skips the entry close and leaves
            // zipClose to release the archive.
            break;
        }
        if (!part.data.empty() &&
            zipWriteInFileInZip(zip, part.data.data(), static_cast<unsigned>(part.data.size())) !=
                ZIP_OK)
            ok = false;
        // Closes the entry after a failed write too, before the archive itself is closed.
        if (zipCloseFileInZip(zip) != ZIP_OK) ok = false;
        if (!ok) break;
    }
    if (zipClose(zip, nullptr) != ZIP_OK) ok = false;
    return ok;
}

std::vector<ZipPart> oneSheetWorkbook(const std::string& sheetPart, const std::string& sheetXml) {
    return {
        {"xl/workbook.xml",
         R"(<workbook xmlns:r="r"><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="/)" + sheetPart +
             R"("/></Relationships>)"},
        {sheetPart, sheetXml},
    };
}

}  // namespace zor::test
