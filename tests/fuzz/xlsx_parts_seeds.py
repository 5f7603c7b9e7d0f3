#!/usr/bin/env python3
"""Seeds for fuzz_xlsx_parts: the parts of every .xlsx/.xlsm under the given
folders, in the harness's order, each ended by a NUL byte.

    xlsx_parts_seeds.py OUT_DIR FOLDER...
"""
import os
import sys
import zipfile

from workbook_files import workbooks

PARTS = ["[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
         "xl/styles.xml", "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"]
MAX_SEED = 256 * 1024
MAX_SHEETS = 8


def seed(path):
    with zipfile.ZipFile(path) as z:
        names = {n.lower(): n for n in z.namelist()}

        def part(name):
            real = names.get(name.lower())
            return z.read(real).replace(b"\0", b"") if real else b""

        pieces = [part(p) for p in PARTS]
        for k in range(2, MAX_SHEETS + 1):
            pieces.append(part("xl/worksheets/sheet%d.xml" % k))
        while pieces and not pieces[-1]:
            pieces.pop()
        return b"".join(p + b"\0" for p in pieces)


def main():
    out, folders = sys.argv[1], sys.argv[2:]
    os.makedirs(out, exist_ok=True)
    made = 0
    for path, f in workbooks(folders, (".xlsx", ".xlsm")):
        try:
            data = seed(path)
        except Exception:  # damaged on purpose: the raw-byte harness takes those
            continue
        if data and len(data) <= MAX_SEED:
            with open(os.path.join(out, "%04d-%s.parts" % (made, f)), "wb") as o:
                o.write(data)
            made += 1
    print("%d seeds" % made)


if __name__ == "__main__":
    main()
