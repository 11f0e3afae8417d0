# Prints a saved workbook as lines the export tests compare:
#   sheets<TAB>name,name,...                      (in workbook order)
#   active<TAB>name                               (the sheet the workbook opens at)
#   cell<TAB>sheet!A1<TAB>value<TAB>type<TAB>format<TAB>comment<TAB>bold
#   boldrow<TAB>sheet!row                         (a row whose own style is bold)
# for every cell with a value or a comment.
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
print("sheets\t" + ",".join(book.sheetnames))
print("active\t" + book.active.title)
for sheet in book.worksheets:
    for r, dim in sorted(sheet.row_dimensions.items()):
        if dim.s and dim.font is not None and dim.font.b:
            print(f"boldrow\t{sheet.title}!{r}")
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None and cell.comment is None:
                continue
            value = "" if cell.value is None else str(cell.value)
            comment = cell.comment.text if cell.comment else ""
            bold = "bold" if cell.font is not None and cell.font.b else ""
            print("\t".join(["cell", f"{sheet.title}!{cell.coordinate}", value, type(cell.value).__name__,
                             cell.number_format, comment, bold]))
