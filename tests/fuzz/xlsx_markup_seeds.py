#!/usr/bin/env python3
"""Seeds for fuzz_xlsx_markup: stretches of the rows of every .xlsx/.xlsm
sheet under the given folders, each behind a byte that tells whether the
sheet ends with it (then the stretch runs to the end of the part).

    xlsx_markup_seeds.py OUT_DIR FOLDER...
"""
import os
import re
import sys
import zipfile

from workbook_files import workbooks

MAX_SEED = 4096
PER_SHEET = 4


def stretches(xml):
    start = re.search(rb"<([A-Za-z_][\w.-]*:)?sheetData[^>]*>", xml)
    if not start or xml[start.end() - 2:start.end()] == b"/>":
        return []
    body = xml[start.end():]
    rows = [m.start() for m in re.finditer(rb"<([A-Za-z_][\w.-]*:)?row[\s>/]", body)]
    out = []
    for i in range(0, len(rows), max(1, len(rows) // PER_SHEET)):
        piece = body[rows[i]:rows[i] + MAX_SEED]
        cut = [r - rows[i] for r in rows if rows[i] < r <= rows[i] + MAX_SEED]
        if cut:
            out.append(b"\0" + piece[:cut[-1]])
    tail = body[-MAX_SEED:]
    out.append(b"\1" + tail)
    return out[:PER_SHEET + 1]


def main():
    out, folders = sys.argv[1], sys.argv[2:]
    os.makedirs(out, exist_ok=True)
    made = 0
    for path, f in workbooks(folders, (".xlsx", ".xlsm")):
        try:
            with zipfile.ZipFile(path) as z:
                sheets = [n for n in z.namelist() if n.startswith("xl/worksheets/")
                          and n.endswith(".xml")]
                pieces = [p for n in sheets[:2] for p in stretches(z.read(n))]
        except Exception:  # damaged on purpose: the raw-byte harness takes those
            continue
        for k, p in enumerate(pieces):
            with open(os.path.join(out, "%04d-%d-%s.block" % (made, k, f)), "wb") as o:
                o.write(p)
        made += 1
    print("%d workbooks" % made)


if __name__ == "__main__":
    main()
