# Writes a workbook in the export's layout from a description on standard
# input: lines "sheet NAME", then "cell A1 TEXT [// COMMENT]" (a cell with
# no text: "cell A1 // COMMENT"; "=#N/A" is the error value), "number A1 N".
# The first sheet is the active one.
import sys

import openpyxl
from openpyxl.comments import Comment

book = openpyxl.Workbook()
book.remove(book.active)
sheet = None
for line in sys.stdin.read().splitlines():
    if not line.strip():
        continue
    kind, rest = line.split(" ", 1)
    if kind == "sheet":
        sheet = book.create_sheet(rest)
        continue
    at, _, value = rest.partition(" ")
    text, _, comment = value.partition("//")
    text = text.strip() if comment else value
    if kind == "number":
        sheet[at] = float(text)
    elif text == "=#N/A":
        sheet[at] = "=NA()"
    elif text:
        sheet[at] = text
    if comment:
        sheet[at].comment = Comment(comment.strip(), "test")
book.active = 0
book.save(sys.argv[1])
