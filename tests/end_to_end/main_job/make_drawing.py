# Writes a small drawing for the main job's round trip and prints the handles
# of its references, one "name handle" a line: R1 and R2 (block ROOM,
# attributes NAME and AREA, on layer Rooms) and P1 (block PILLAR, without
# attributes). With --lacking, R1 carries AREA only, as a reference of a
# nested or dynamic block may lack an attribute its definition has.
#
#   make_drawing.py OUT.dxf [--lacking] [--version VERSION] [--binary]
#                                       (R2000 and ASCII DXF by default)
import sys

import ezdxf

args = sys.argv[2:]
doc = ezdxf.new(args[args.index("--version") + 1] if "--version" in args else "R2000")
doc.layers.add("Rooms")
room = doc.blocks.new("ROOM")
room.add_line((0, 0), (4, 0))
room.add_attdef("NAME", (0.2, 0.2), text="room", dxfattribs={"prompt": "Room name"})
room.add_attdef("AREA", (0.2, -0.4), text="0", dxfattribs={"prompt": "Area"})
pillar = doc.blocks.new("PILLAR")
pillar.add_circle((0, 0), 0.2)
msp = doc.modelspace()
names = {}
for name, at, texts in (("R1", (0, 0), ("Office", "12.5")), ("R2", (5, 0), ("Store", "6"))):
    ref = msp.add_blockref("ROOM", at, dxfattribs={"layer": "Rooms"})
    if name == "R1" and "--lacking" in sys.argv:
        ref.add_attrib("AREA", texts[1], (at[0] + 0.2, at[1] - 0.4))
    else:
        ref.add_auto_attribs({"NAME": texts[0], "AREA": texts[1]})
    names[name] = ref.dxf.handle
names["P1"] = msp.add_blockref("PILLAR", (4.5, 2)).dxf.handle
doc.saveas(sys.argv[1], fmt="bin" if "--binary" in args else "asc")
for name, handle in names.items():
    print(name, handle)
