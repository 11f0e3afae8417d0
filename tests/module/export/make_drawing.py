# Writes the drawing of the export tests: block DOOR (TAG zeta, Alpha, beta
# and a constant attribute), block Window (TAG1, TAG2), block Dveře (NO), block Plain
# without attributes, references at known points on layers, one in paper space.
#   make_drawing.py OUT [MORE]: MORE further references of Door and of
#   Window each (none by default), after the fixture's own.
import sys

import ezdxf

doc = ezdxf.new("R2000")
# Units the export must follow: decimal, three places; degrees, one place.
doc.header["$LUNITS"] = 2
doc.header["$LUPREC"] = 3
doc.header["$AUNITS"] = 0
doc.header["$AUPREC"] = 1
doc.header["$DIMZIN"] = 0  # trailing zeros kept
doc.layers.add("Doors")
door = doc.blocks.new("Door")
door.add_attdef("zeta", (0, 0), text="z", dxfattribs={"prompt": "Zeta prompt"})
door.add_attdef("Alpha", (0, 1), text="a", dxfattribs={"prompt": "Alpha prompt"})
door.add_attdef("beta", (0, 2), text="b", dxfattribs={"prompt": "Beta prompt"})
const = door.add_attdef("MAKER", (0, 3), text="Norvik", dxfattribs={"prompt": "Maker"})
const.dxf.flags = 2  # constant
window = doc.blocks.new("Window")
window.add_attdef("TAG1", (0, 0), text="t1", dxfattribs={"prompt": "First"})
window.add_attdef("TAG2", (0, 1), text="t2", dxfattribs={"prompt": "Second"})
doc.blocks.new("Plain").add_line((0, 0), (1, 1))
# Named like a sheet of a new workbook, in another case.
doc.blocks.new("SHEET2").add_line((0, 0), (2, 2))
# A sheet named like it in capitals is the same name to the spreadsheet.
doc.blocks.new("Dveře").add_attdef("NO", (0, 0), text="1", dxfattribs={"prompt": "No"})
# Longer than a worksheet name may be.
LONG = "Block_with_a_name_longer_than_a_sheet_name"
doc.blocks.new(LONG).add_attdef("NO", (0, 0), text="1", dxfattribs={"prompt": "No"})
msp = doc.modelspace()

def place(block, at, values, layer="0", rotation=0.0):
    ref = msp.add_blockref(block, at, dxfattribs={"layer": layer, "rotation": rotation})
    for tag, value in values.items():
        ref.add_attrib(tag, value, at)
    return ref

place("Door", (-74.5, -105.25, -3), {"zeta": "Z1", "Alpha": "007", "beta": "B1"}, layer="Doors", rotation=90)
place("Door", (10, 20, 0), {"zeta": "Z2", "Alpha": "A2", "beta": "B2"}, layer="Doors")
w = place("Window", (1.5, 2.25, 0), {"TAG1": "w1", "TAG2": "w2"})
w.dxf.xscale = 2
msp.add_blockref("Plain", (5, 5))
place(LONG, (0, 0), {"NO": "9"})
place("Dveře", (3, 3), {"NO": "ř"})
msp.add_blockref("SHEET2", (7, 7))
more = int(sys.argv[2]) if len(sys.argv) > 2 else 0
for i in range(more):
    place("Door", (i * 1.25, -i * 0.5, 0), {"zeta": f"Z{i + 3}", "Alpha": f"0{i}", "beta": ""},
          layer="Doors" if i % 2 else "0", rotation=i * 30)
    place("Window", (i, i * 2.5, 1), {"TAG1": f"w{i + 2}", "TAG2": "12.50" if i % 2 else "x"})
doc.saveas(sys.argv[1])
