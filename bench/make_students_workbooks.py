#!/usr/bin/python3
"""Writes the same student rows as .xls (xlwt, BIFF8 with shared strings and
date-styled birth days) and as .xlsx (openpyxl), for the .xls import benchmark.
    make_students_workbooks.py ROWS OUT.xls OUT.xlsx
"""
import datetime
import sys

import openpyxl
import xlwt

HEADER = ["系", "年级", "姓名", "性别", "身份证号", "出生日期", "入学年月", "毕业年月",
          "家庭住址", "户口所在地", "低保标志", "缴费年限"]
SURNAMES = ["张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴"]
GIVEN = ["伟", "芳", "娜", "秀英", "敏", "静", "丽", "强", "磊", "䶮", "华𬱖"]
DEPARTMENTS = ["计算机系", "机电工程系", "经济管理系", "外语系", "会计系"]


def rows(n):
    for i in range(n):
        year, month, day = 1995 + i % 10, i % 12 + 1, i % 28 + 1
        yield [DEPARTMENTS[i % 5], "%d级" % (2015 + i % 8),
               "%s%s%d" % (SURNAMES[i % 10], GIVEN[i % 11], i % 97), "1" if i % 2 else "2",
               "410105%04d%02d%02d%04d" % (year, month, day, i % 10000),
               datetime.date(year, month, day), "%d09" % (2015 + i % 8), "%d07" % (2019 + i % 8),
               "河南省郑州市金水区文化路%d号%d栋%d单元%d室" % (i % 500, i % 30, i % 6, i % 1800),
               "1" if i % 3 else "0", "0" if i % 7 else "1", str(i % 6 + 1)]


def write_xls(n, path):
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("学生")
    date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
    for c, h in enumerate(HEADER):
        sheet.write(0, c, h)
    for r, values in enumerate(rows(n), start=1):
        for c, v in enumerate(values):
            if isinstance(v, datetime.date):
                sheet.write(r, c, v, date_style)
            else:
                sheet.write(r, c, v)
    book.save(path)


def write_xlsx(n, path):
    book = openpyxl.Workbook(write_only=True)
    sheet = book.create_sheet("学生")
    sheet.append(HEADER)
    for values in rows(n):
        sheet.append(values)
    book.save(path)


if __name__ == "__main__":
    count = int(sys.argv[1])
    write_xls(count, sys.argv[2])
    write_xlsx(count, sys.argv[3])
