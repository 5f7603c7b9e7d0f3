#!/usr/bin/python3
"""Seeds for fuzz_xls_records: the Workbook stream of every .xls under the
given folders (taken out with xlrd's compound file reader, an independent
one), and bare Excel 2.x-4.0 files as they are.
    xls_stream_seeds.py OUT-DIR FOLDER...
"""
import os
import sys

from xlrd import compdoc

out = sys.argv[1]
count = 0
for folder in sys.argv[2:]:
    for where, _, names in os.walk(folder):
        for name in names:
            if not name.lower().endswith('.xls'):
                continue
            data = open(os.path.join(where, name), 'rb').read()
            try:
                doc = compdoc.CompDoc(data, logfile=open(os.devnull, 'w'))
                stream = doc.get_named_stream('Workbook') or doc.get_named_stream('Book')
            except Exception:
                stream = data if data[:1] == b'\x09' else None
            if stream and len(stream) <= 1 << 20:
                count += 1
                open(os.path.join(out, '%d-%s' % (count, name)), 'wb').write(stream)
print(count, 'streams')
