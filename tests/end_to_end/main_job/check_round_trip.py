# Compares the drawing the main job saved with the one it read, and reports
# one cell of the workbook it wrote, all with ezdxf and openpyxl:
#   audit N                          errors ezdxf's audit finds in the saved drawing
#   refs N M                         block references before and after
#   changed HANDLE TAG [OLD] [NEW]   an attribute text that changed
#   other HANDLE WHAT                any other change of a reference
#   sheet NAME N                     rows with a handle comment, per sheet
#   cell [VALUE] [HANDLE]            the asked cell and its row's handle comment
#
#   check_round_trip.py ORIGINAL.dxf SAVED.dxf WORKBOOK.xlsx SHEET CELL
import sys

import ezdxf
import openpyxl

original, saved, workbook, sheet_name, cell = sys.argv[1:]


def references(path):
    doc = ezdxf.readfile(path)
    refs = {}
    for layout in doc.layouts:
        for ref in layout.query("INSERT"):
            refs[ref.dxf.handle] = ref
    return doc, refs


def shape(ref):
    return {
        "block": ref.dxf.name,
        "layer": ref.dxf.layer,
        "place": tuple(round(v, 9) for v in ref.dxf.insert),
        "rotation": round(ref.dxf.rotation, 9),
        "scale": (ref.dxf.xscale, ref.dxf.yscale, ref.dxf.zscale),
        "tags": [a.dxf.tag for a in ref.attribs],
        "attribute places": [tuple(round(v, 9) for v in a.dxf.insert) for a in ref.attribs],
    }


_, before = references(original)
doc, after = references(saved)
auditor = doc.audit()
print("audit", len(auditor.errors))
print("refs", len(before), len(after))
for handle, ref in before.items():
    new = after.get(handle)
    if new is None:
        print("other", handle, "missing")
        continue
    old_shape, new_shape = shape(ref), shape(new)
    for key in old_shape:
        if old_shape[key] != new_shape[key]:
            print("other", handle, key)
    for a, b in zip(ref.attribs, new.attribs):
        if a.dxf.text != b.dxf.text:
            print("changed", handle, a.dxf.tag, f"[{a.dxf.text}]", f"[{b.dxf.text}]")

book = openpyxl.load_workbook(workbook)
for sheet in book.worksheets:
    rows = sum(1 for r in range(1, sheet.max_row + 1) if sheet.cell(r, 1).comment)
    if rows:
        print("sheet", sheet.title, rows)
target = book[sheet_name][cell]
comment = book[sheet_name].cell(target.row, 1).comment
value = "" if target.value is None else target.value
print("cell", f"[{value}]", f"[{comment.text.strip() if comment else ''}]")
