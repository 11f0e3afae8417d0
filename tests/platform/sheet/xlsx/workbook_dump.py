"""Workbooks as plain lines, for comparing this spreadsheet's files with openpyxl.

    workbook_dump.py dump FILE      print FILE as read by openpyxl
    workbook_dump.py make FILE      write the reference workbook with openpyxl

The dump format (one item a line, tab separated, texts escaped with repr-like
\\t \\n \\\\) is produced the same way by the C++ side (DumpWorkbook in
xlsx_test_support.cpp); all normalising happens in these two functions:
numbers that are whole print as integers; openpyxl reads an empty comment
author (<author/>) as the text "None", printed as the empty author it is; a cell is bold when its font or its
row's font is; empty cells are left out; widths only for columns given one.
"""
import sys

import openpyxl
from openpyxl.comments import Comment
from openpyxl.styles import Font
from openpyxl.utils import get_column_letter


def esc(text):
    return str(text).replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def number(v):
    if isinstance(v, float) and v.is_integer() and abs(v) < 1e15:
        return str(int(v))
    return repr(v)


def author(comment):
    a = comment.author
    return "" if a is None or a == "None" else a


def dump(path):
    wb = openpyxl.load_workbook(path)
    out = ["active\t" + esc(wb.active.title)]
    for ws in wb.worksheets:
        out.append("sheet\t" + esc(ws.title))
        bold_rows = set()
        for r, dim in ws.row_dimensions.items():
            if dim.customFormat and dim.font is not None and dim.font.b:
                bold_rows.add(r)
        for r in sorted(bold_rows):
            out.append("boldrow\t%d" % r)
        cols = {}
        for key, dim in ws.column_dimensions.items():
            if dim.customWidth and dim.width is not None:
                for c in range(dim.min or 1, (dim.max or dim.min or 1) + 1):
                    cols[c] = dim.width
        for c in sorted(cols):
            out.append("width\t%s\t%s" % (get_column_letter(c), number(float(cols[c]))))
        for (r, c), cell in sorted(ws._cells.items()):
            v = cell.value
            if v is None:
                continue
            if cell.data_type == "e":
                kind, text = "e", str(v)
            elif isinstance(v, bool):
                kind, text = "b", "TRUE" if v else "FALSE"
            elif isinstance(v, (int, float)):
                kind, text = "n", number(v)
            else:
                kind, text = "s", str(v)
            bold = bool(cell.font is not None and cell.font.b) or r in bold_rows
            out.append("cell\t%s\t%s\t%s\t%s\t%d" % (cell.coordinate, kind, esc(text), esc(cell.number_format), bold))
            if cell.comment is not None:
                out.append("comment\t%s\t%s\t%s" % (cell.coordinate, esc(cell.comment.text), esc(author(cell.comment))))
        for (r, c), cell in sorted(ws._cells.items()):
            if cell.value is None and cell.comment is not None:
                out.append("comment\t%s\t%s\t%s" % (cell.coordinate, esc(cell.comment.text), esc(author(cell.comment))))
    print("\n".join(out))


def make(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Doors"
    ws.append(["Block name", "TAG1", "X"])
    for cell in ws[1]:
        cell.font = Font(b=True)
    ws["A2"] = "DOOR"
    ws["B2"] = "007"
    ws["B2"].number_format = "@"
    ws["C2"] = 12.5
    ws["D2"] = True
    ws["E2"] = 42
    ws["F2"] = "line one\nline two"
    ws["A2"].comment = Comment("1F3", "Ann")
    ws["C1"].comment = Comment("Position X", "Bob")
    ws["G2"] = 0.25
    ws["G2"].number_format = "0.00%"
    ws.column_dimensions["A"].width = 20
    ws.column_dimensions["F"].width = 31.5
    second = wb.create_sheet("Windows \u00e4")
    second["B3"] = "W1"
    second["B4"] = -3
    second["C5"] = False
    second.row_dimensions[3].font = Font(b=True)
    second["B3"].font = Font(b=True)
    wb.create_sheet("Empty")
    wb.active = 1
    wb.save(path)


if __name__ == "__main__":
    {"dump": dump, "make": make}[sys.argv[1]](sys.argv[2])
