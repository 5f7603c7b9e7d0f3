#!/usr/bin/env python3
"""Makes the small workbooks the reader tests use. The generated files are
committed, so the tests need no Python; run this again after changing it:

    python3 tests/data/workbooks/make_fixtures.py

Workbooks that openpyxl can write are made with it; the cases it cannot make
(rich text, cached formula values, cells without references, escapes, broken
files) are written part by part with zipfile.
"""
import datetime
import os
import struct
import zipfile
import zlib

import openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904

HERE = os.path.dirname(os.path.abspath(__file__))
HEADER = ["系", "年级", "姓名", "性别", "身份证号", "出生日期", "入学年月", "毕业年月",
          "家庭住址", "户口所在地", "低保标志", "缴费年限"]


def path(name):
    return os.path.join(HERE, name)


def student(name, pid, birth, extra=None):
    row = ["外语系", "2018级", name, "2", pid, birth, "201809", "202207", "海口市", "0", "1", "4"]
    if extra:
        row.extend(extra)
    return row


def active_second_sheet():
    wb = openpyxl.Workbook()
    first = wb.active
    first.title = "说明"
    first.append(["这一页不是学生名单"])
    first.append(["忽略"])
    second = wb.create_sheet("学生")
    second.append(HEADER)
    second.append(student("第二页", "460105200008155664", datetime.datetime(2000, 8, 15)))
    second["F2"].number_format = "yyyy-mm-dd"
    wb.active = 1
    wb.save(path("active_second_sheet.xlsx"))


def typed_values():
    """Numbers where digits were meant, real and typed dates."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.append(HEADER)
    # 2: identity number, months and code values stored as numbers
    ws.append(["外语系", 2018, "数字", 2, 460105200008155664, datetime.datetime(2000, 8, 15),
               201809, 202207.0, "海口市", 0, 1, 4])
    ws["F2"].number_format = "yyyy-mm-dd"
    # 3: months typed as 2018/9, the sheet keeps them as date-styled numbers
    ws.append(student("年月", "130102200105147027", datetime.datetime(2001, 5, 14)))
    ws["F3"].number_format = 'yyyy"年"m"月"d"日"'
    ws["G3"] = datetime.datetime(2018, 9, 1)
    ws["G3"].number_format = "yyyy/m"
    ws["H3"] = datetime.datetime(2022, 7, 1)
    ws["H3"].number_format = "yyyy/m"
    # 4..9: birth dates typed as text in the forms people use, and one that is none
    for name, text in [("横线", "2005-03-01"), ("斜线", "2005/3/1"), ("点", "2005.03.01"),
                       ("连写", "20050301"), ("汉字", "2005年3月1日"), ("乱写", "三月一日")]:
        ws.append(student(name, "120101200101026716", text))
    # 10: a birth date given as the number 20050301
    ws.append(student("数字日期", "120101200101026716", 20050301))
    # 11: a fraction and a negative number
    ws.append(student("小数", "120101200101026716", None))
    ws["J11"] = 0.1 + 0.2
    ws["K11"] = -3
    wb.save(path("typed_values.xlsx"))


def date1904():
    wb = openpyxl.Workbook()
    wb.epoch = CALENDAR_MAC_1904
    ws = wb.active
    ws.append(HEADER)
    ws.append(student("苹果", "42011120020102931X", datetime.datetime(2002, 1, 2)))
    ws["F2"].number_format = "yyyy-mm-dd"
    wb.save(path("date1904.xlsx"))


def header_only_and_empty():
    wb = openpyxl.Workbook()
    wb.active.append(HEADER)
    wb.save(path("header_only.xlsx"))
    wb = openpyxl.Workbook()
    wb.save(path("empty_sheet.xlsx"))


def gaps_and_wide():
    """Empty cells inside rows, fewer and more than twelve fields, empty rows
    inside and formatted but unused rows at the end."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.append(HEADER)
    ws.append(["外语系", None, "空格", None, "460105200008155664"])  # row 2: five fields, gaps
    ws.append([])  # row 3: nothing
    wide = student("宽行", "130102200105147027", "2001-05-14", ["多余%d" % i for i in range(30)])
    for c, v in enumerate(wide, start=1):  # row 4: 42 fields
        ws.cell(row=4, column=c, value=v)
    ws.cell(row=6, column=3, value="隔行")  # row 6 after an empty row 5
    for r in range(7, 12):  # formatted, never filled
        for c in range(1, 13):
            ws.cell(row=r, column=c).number_format = "@"
    wb.save(path("gaps_and_wide.xlsx"))


# Parts of a workbook written by hand.
CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
</Types>"""
PACKAGE_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>"""
REL = '<Relationship Id="%s" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/%s" Target="%s"/>'


def write_package(name, workbook, rels, parts, compression=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(path(name), "w", compression) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", PACKAGE_RELS)
        z.writestr("xl/workbook.xml", workbook)
        z.writestr("xl/_rels/workbook.xml.rels",
                   '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   + "".join(REL % r for r in rels) + "</Relationships>")
        for part, text in parts.items():
            z.writestr(part, text)


def workbook_xml(sheets, views="", pr=""):
    return ('<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">' + pr + views + "<sheets>"
            + "".join('<sheet name="%s" sheetId="%d" %s r:id="rId%d"/>' % (n, i + 1, extra, i + 1)
                      for i, (n, extra) in enumerate(sheets))
            + "</sheets></workbook>")


def handmade():
    """Shared strings with rich-text runs and phonetic runs, inline strings,
    _xHHHH_ escapes, booleans, errors, cached formula values, cells and rows
    without references, a wrong dimension, ISO dates, custom and built-in
    date styles, numbers as stored, merged cells and prefixed element names."""
    sst = ('<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="4" uniqueCount="4">'
           '<si><t>系</t></si>'
           '<si><r><rPr><b/></rPr><t>张</t></r><r><t xml:space="preserve">三 </t></r><rPh sb="0" eb="1"><t>ZHANG</t></rPh></si>'
           '<si><t>第一行_x000D_\n第二行</t></si>'
           '<si><t>_x005F_x000D_ 原样</t></si>'
           '</sst>')
    styles = ('<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
              '<numFmts count="2"><numFmt numFmtId="60" formatCode="yyyy\\-mm\\-dd"/>'
              '<numFmt numFmtId="61" formatCode="0.00&quot; days&quot;"/></numFmts>'
              '<cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="60" applyNumberFormat="1"/>'
              '<xf numFmtId="14" applyNumberFormat="1"/><xf numFmtId="20" applyNumberFormat="1"/>'
              '<xf numFmtId="61" applyNumberFormat="1"/></cellXfs></styleSheet>')
    sheet = ('<?xml version="1.0" encoding="UTF-8"?><x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
             '<x:dimension ref="A1"/><x:sheetData>'
             '<x:row r="1"><x:c r="A1" t="s"><x:v>0</x:v></x:c></x:row>'
             # row 2: rich text, escapes, inline rich text, boolean, error
             '<x:row r="2"><x:c r="A2" t="s"><x:v>1</x:v></x:c><x:c r="B2" t="s"><x:v>2</x:v></x:c>'
             '<x:c r="C2" t="s"><x:v>3</x:v></x:c>'
             '<x:c r="D2" t="inlineStr"><x:is><x:r><x:t>内</x:t></x:r><x:r><x:t>联_x000D_</x:t></x:r></x:is></x:c>'
             '<x:c r="E2" t="b"><x:v>1</x:v></x:c><x:c r="F2" t="e"><x:v>#N/A</x:v></x:c></x:row>'
             # row 3: formulas with cached values, one without
             '<x:row r="3"><x:c r="A3" t="str"><x:f>CONCAT("a","b")</x:f><x:v>ab</x:v></x:c>'
             '<x:c r="B3"><x:f>1+1</x:f><x:v>2</x:v></x:c><x:c r="C3"><x:f>A1</x:f></x:c>'
             '<x:c r="D3" t="b"><x:f>TRUE()</x:f><x:v>0</x:v></x:c></x:row>'
             # row 4 has no number: it follows row 3; its cells have no references
             '<x:row><x:c t="inlineStr"><x:is><x:t>无引用</x:t></x:is></x:c><x:c><x:v>7</x:v></x:c>'
             '<x:c r="E4"><x:v>8</x:v></x:c><x:c><x:v>9</x:v></x:c></x:row>'
             # row 5: dates in every way a workbook stores them
             '<x:row r="5"><x:c r="A5" s="1"><x:v>36753</x:v></x:c><x:c r="B5" s="2"><x:v>36753.5</x:v></x:c>'
             '<x:c r="C5" s="3"><x:v>0.75</x:v></x:c><x:c r="D5" t="d"><x:v>2000-08-15T00:00:00</x:v></x:c>'
             '<x:c r="E5" s="4"><x:v>1.5</x:v></x:c><x:c r="F5" s="2"><x:v>59</x:v></x:c>'
             '<x:c r="G5" s="2"><x:v>61</x:v></x:c></x:row>'
             # row 6: numbers as stored
             '<x:row r="6"><x:c r="A6"><x:v>4.60105200008156E+17</x:v></x:c><x:c r="B6"><x:v>460105200008155664</x:v></x:c>'
             '<x:c r="C6"><x:v>1.0</x:v></x:c><x:c r="D6"><x:v>-0</x:v></x:c><x:c r="E6"><x:v>0.30000000000000004</x:v></x:c>'
             '<x:c r="F6"><x:v>1E-3</x:v></x:c></x:row>'
             # rows 7-8: A7:B8 merged, a stray value left under the merge
             '<x:row r="7"><x:c r="A7" t="inlineStr"><x:is><x:t>合并</x:t></x:is></x:c>'
             '<x:c r="B7" t="inlineStr"><x:is><x:t>残留</x:t></x:is></x:c><x:c r="C7"><x:v>1</x:v></x:c></x:row>'
             '<x:row r="8"><x:c r="A8" t="inlineStr"><x:is><x:t>残留</x:t></x:is></x:c><x:c r="C8"><x:v>2</x:v></x:c></x:row>'
             '</x:sheetData><x:mergeCells count="1"><x:mergeCell ref="A7:B8"/></x:mergeCells></x:worksheet>')
    write_package("handmade.xlsx", workbook_xml([("数据", "")]),
                  [("rId1", "worksheet", "/xl/worksheets/sheet1.xml"), ("rId2", "sharedStrings", "sharedStrings.xml"),
                   ("rId3", "styles", "styles.xml")],
                  {"xl/worksheets/sheet1.xml": sheet, "xl/sharedStrings.xml": sst, "xl/styles.xml": styles})


def simple_sheet(text):
    return ('<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
            '<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>%s</t></is></c></row></sheetData></worksheet>' % text)


def hidden_first():
    """No workbookView: the first visible sheet is read, not the hidden one."""
    write_package("hidden_first.xlsx", workbook_xml([("隐藏", 'state="hidden"'), ("可见", "")]),
                  [("rId1", "worksheet", "worksheets/sheet1.xml"), ("rId2", "worksheet", "worksheets/sheet2.xml")],
                  {"xl/worksheets/sheet1.xml": simple_sheet("隐藏页"), "xl/worksheets/sheet2.xml": simple_sheet("可见页")})


def damaged():
    one = [("rId1", "worksheet", "worksheets/sheet1.xml")]
    write_package("bad_xml.xlsx", workbook_xml([("坏", "")]), one,
                  {"xl/worksheets/sheet1.xml": simple_sheet("x").replace("</row>", "</rowx>")})
    write_package("missing_sheet.xlsx", workbook_xml([("缺", "")]), one, {})
    with open(path("../../../../shared/workbooks/producers/students-20.libxlsxwriter.xlsx"), "rb") as f:
        data = f.read()
    with open(path("truncated.xlsx"), "wb") as f:
        f.write(data[: len(data) // 2])
    # A sheet of 64 MiB of blanks: inflates more than a thousandfold.
    blank = b" " * (64 << 20)
    head = simple_sheet("炸弹").encode().replace(b"<sheetData>", b"<sheetData>" + blank)
    with zipfile.ZipFile(path("bomb.xlsx"), "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", PACKAGE_RELS)
        z.writestr("xl/workbook.xml", workbook_xml([("炸弹", "")]))
        z.writestr("xl/_rels/workbook.xml.rels",
                   '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   + REL % one[0] + "</Relationships>")
        z.writestr("xl/worksheets/sheet1.xml", head)
    with zipfile.ZipFile(path("bomb.xlsx")) as z:
        info = z.getinfo("xl/worksheets/sheet1.xml")
        assert info.file_size / info.compress_size > 1000, info.compress_size
    not_workbook_ole()


def not_workbook_ole():
    """A compound file holding only a "WordDocument" stream."""
    free, end, fat_sect, nostream = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF
    header = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + bytes(16)
    header += struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + bytes(6)
    header += struct.pack("<IIIIIIIII", 0, 1, 1, 0, 4096, end, 0, end, 0)
    header += struct.pack("<I", 0) + struct.pack("<I", free) * 108
    assert len(header) == 512
    fat = [fat_sect, end] + [3, 4, 5, 6, 7, 8, 9, end]
    fat += [free] * (128 - len(fat))

    def entry(name, kind, child, start, size):
        n = name.encode("utf-16-le") + b"\0\0"
        return (n.ljust(64, b"\0") + struct.pack("<HBB", len(n), kind, 1)
                + struct.pack("<III", nostream, nostream, child) + bytes(16) + bytes(4) + bytes(16)
                + struct.pack("<III", start, size, 0))

    directory = entry("Root Entry", 5, 1, end, 0) + entry("WordDocument", 2, nostream, 2, 4096)
    directory += bytes(128) * 2
    with open(path("not_workbook.xls"), "wb") as f:
        f.write(header + struct.pack("<128I", *fat) + directory + b"W" * 4096)


def text_files():
    rows = [HEADER, student("文本", "460105200008155664", "2000-08-15")]
    tsv = "\r\n".join("\t".join(r) for r in rows) + "\r\n"
    with open(path("students.gbk.csv"), "wb") as f:
        f.write("\r\n".join(",".join(r) for r in rows).encode("gbk"))
    with open(path("students.utf16le.txt"), "wb") as f:
        f.write(b"\xFF\xFE" + tsv.encode("utf-16-le"))
    with open(path("students.utf16be.csv"), "wb") as f:
        f.write(b"\xFE\xFF" + tsv.encode("utf-16-be"))
    quoted = ("\ufeff" + ",".join(HEADER) + "\r\n"
              '外语系,2018级,"引号""名""",2,"4601052000081556,64","2000/8/15",201809,202207,"海口市\n秀英区",0,1,4\r\n'
              "\r\n"
              "会计系,,短行\n"
              '"未闭合,引号')
    with open(path("quoted.csv"), "wb") as f:
        f.write(quoted.encode("utf-8"))
    with open(path("binary.csv"), "wb") as f:
        f.write(b"%PDF-1.4\n\0\0\x01\x02binary")


if __name__ == "__main__":
    active_second_sheet()
    typed_values()
    date1904()
    header_only_and_empty()
    gaps_and_wide()
    handmade()
    hidden_first()
    damaged()
    text_files()
