"""Prints what openpyxl reads from a workbook, one fact a line:
    sheet NAME                       (in order)
    cell SHEET!A1 TYPE VALUE FORMAT BOLD
    comment SHEET!A1 TEXT
Used by the engine's tests to check a workbook written through automation."""
import sys

import openpyxl

wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    print("sheet", ws.title)
for ws in wb.worksheets:
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None:
                print("cell", "%s!%s" % (ws.title, c.coordinate), type(c.value).__name__, c.value,
                      c.number_format, "bold" if c.font.b else "plain")
            if c.comment is not None:
                print("comment", "%s!%s" % (ws.title, c.coordinate), c.comment.text)
print("active", wb.active.title)
