# Writes the drawing of the selection session test and prints the handles
# of its entities, one "name handle" a line. With --frozen, one more
# reference of A, "af" at x 12, on a frozen layer.
import sys

import ezdxf

doc = ezdxf.new("R2000")
a = doc.blocks.new("A")
a.add_attdef("NO", (0, 0), dxfattribs={"prompt": "Number", "text": "1"})
doc.blocks.new("B").add_line((0, 0), (1, 1))
msp = doc.modelspace()
handles = {}
for name, block, x in [("a1", "A", 10), ("a2", "A", 20), ("b1", "B", 15), ("a3", "A", 30),
                       ("a4", "A", 100), ("b2", "B", 25)]:
    handles[name] = msp.add_blockref(block, (x, 0)).dxf.handle
handles["line"] = msp.add_line((0, 0), (5, 5)).dxf.handle
if "--frozen" in sys.argv:
    doc.layers.add("Frozen").freeze()
    handles["af"] = msp.add_blockref("A", (12, 0), dxfattribs={"layer": "Frozen"}).dxf.handle
doc.saveas(sys.argv[1])
for name, handle in handles.items():
    print(name, handle)
