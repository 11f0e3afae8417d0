"""openpyxl's side of the file benchmark: the same workbook as file_bench.cpp.

    openpyxl_bench.py ROWS FILE

Prints one line per step: "<step> <seconds>".
"""
import sys
import time

import openpyxl
from openpyxl.comments import Comment


def main(rows, path):
    t = time.perf_counter()
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Blocks"
    for r in range(1, rows + 1):
        ws.append(["r%dc%d" % (r, c) for c in range(1, 13)])
        ws.cell(row=r, column=1).comment = Comment("%X" % (0x1000 + r), "Sheetbond")
    print("write %.6f" % (time.perf_counter() - t))
    t = time.perf_counter()
    wb.save(path)
    print("save %.6f" % (time.perf_counter() - t))
    t = time.perf_counter()
    back = openpyxl.load_workbook(path)
    sheet = back["Blocks"]
    assert sheet.cell(row=rows, column=12).value == "r%dc12" % rows
    assert sheet.cell(row=rows, column=1).comment.text == "%X" % (0x1000 + rows)
    print("load %.6f" % (time.perf_counter() - t))


if __name__ == "__main__":
    main(int(sys.argv[1]), sys.argv[2])
