#!/usr/bin/env bash
# Builds the workbook reader tests with AddressSanitizer (and UBSan) and runs
# them: damaged files, zip bombs and the field workbooks must be refused or
# read without a single memory fault.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-asan"
# Paths below build/tests/exchange; the target is the file name.
tests=(test_exchange_student_import_test test_exchange_workbook_reader_test
       test_exchange_workbook_writer_test test_exchange_fuzz_findings_test
       text/test_exchange_text_csv_reader_test xlsx/test_exchange_xlsx_xlsx_reader_test
       xlsx/test_exchange_xlsx_xlsx_sheet_scan_test xlsx/test_exchange_xlsx_xlsx_workbook_parts_test)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DZOR_ASAN=ON -DZOR_BUILD_GUI=OFF -DZOR_BUILD_BENCH=OFF >/dev/null
ninja -C "$build" -j6 "${tests[@]##*/}"
# libfreexl itself loses a few bytes on some damaged .xls files; that is not ours.
supp="$(mktemp)"
trap 'rm -f "$supp"' EXIT
echo "leak:libfreexl.so" >"$supp"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export LSAN_OPTIONS="suppressions=$supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for t in "${tests[@]}"; do
  echo "== $t"
  "$build/tests/exchange/$t" --gtest_brief=1
done
