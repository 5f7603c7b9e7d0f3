#pragma once
// What each harness checks on one input, shared with the test that replays
// the inputs the harnesses found (tests/fixtures/fuzz/HARNESS/). Each check
// returns what went wrong, empty when nothing did; a crash or a sanitizer
// report ends the process by itself.
#include <string>
#include <string_view>

namespace zor::fuzz {

// fuzz_xlsx_bytes: the .xlsx reader on the input as the file; a refusal must
// name the file, and one parser and small blocks give the same rows or both
// refuse.
std::string checkXlsxBytes(std::string_view input);

// fuzz_xlsx_parts: a zip of the parts the input holds (each ended by a NUL, in
// the order [Content_Types].xml, _rels/.rels, xl/workbook.xml, its rels,
// styles, sharedStrings, sheet1, further sheets), read on one parser and in
// small blocks on the worker threads: both give the same rows, or both refuse.
std::string checkXlsxParts(std::string_view input);

// fuzz_xlsx_markup: the input (its first byte: whether the sheet ends with
// it) as a block of a sheet's rows: what the plain markup reader reads, expat
// reads alike, and the block's rows are those expat alone gives.
std::string checkXlsxPlainMarkup(std::string_view input);

// fuzz_text_import: the input as a .csv through the student import and the
// batch check, which must account for every imported row.
std::string checkTextImport(std::string_view input);

// fuzz_xls_container: the input as a compound file; every stream read from it
// fits in the file.
std::string checkXlsContainer(std::string_view input);

// fuzz_xls_records: the input as a workbook stream, read on the calling thread
// and (inputs of 64 KiB or more) on the worker threads: the same rows, or the
// same refusal.
std::string checkXlsRecords(std::string_view input);

// fuzz_tsv_round_trip: the input as tab-separated rows; a malformed line is
// refused with its number, other rows exported and imported give their texts back.
std::string checkTsvRoundTrip(std::string_view input);

// fuzz_peopleid: a number the identity check passes has the properties of a
// valid one (length, check character, a real day in range, sex, 15-form).
std::string checkPeopleIdProperties(std::string_view input);

// fuzz_access_bytes: the input as an Access database through the student import
// and the department read: a refusal names the file; rows hold twelve UTF-8
// fields and a birth date that is a day.
std::string checkAccessBytes(std::string_view input);

// fuzz_web_page, fuzz_spreadsheet_xml, fuzz_ods_bytes: the input as a web
// page or an XML Spreadsheet 2003 file named .xls, or as an .ods: a refusal
// names the file, every cell is UTF-8, and a read of the first twelve
// columns gives the full read's cells of those columns.
std::string checkWebPage(std::string_view input);
std::string checkSpreadsheetXml(std::string_view input);
std::string checkOdsBytes(std::string_view input);

}  // namespace zor::fuzz
