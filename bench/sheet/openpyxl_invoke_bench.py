"""openpyxl's side of the automation benchmark (invoke_bench.cpp): the same
workbook written cell by cell, saved and loaded again.

    openpyxl_invoke_bench.py ROWS FILE

Prints one line per step: "<step> <seconds>"."""
import sys
import time

import openpyxl
from openpyxl.comments import Comment


def main(rows, path):
    t = time.perf_counter()
    wb = openpyxl.Workbook()
    ws = wb.active
    for r in range(1, rows + 1):
        for c in range(1, 13):
            ws.cell(row=r, column=c, value="r%dc%d" % (r, c))
        ws.cell(row=r, column=1).comment = Comment("%X" % (0x1000 + r), "")
    print("write %.6f" % (time.perf_counter() - t))
    t = time.perf_counter()
    wb.save(path)
    print("save %.6f" % (time.perf_counter() - t))
    t = time.perf_counter()
    back = openpyxl.load_workbook(path)
    sheet = back.active
    assert sheet.cell(row=rows, column=12).value == "r%dc12" % rows
    assert sheet.cell(row=rows, column=1).comment.text == "%X" % (0x1000 + rows)
    print("load %.6f" % (time.perf_counter() - t))


if __name__ == "__main__":
    main(int(sys.argv[1]), sys.argv[2])
