# Writes the drawing of the round-trip test in the units given and prints the
# handles of its references in model-space order, one a line: block Door
# (attributes A and B) at places, turns and scales that no precision shows
# exactly, one reference on layer Doors. With --two-blocks, then two
# references of block Window, whose attributes come in the other order (B,
# then A).
# With --repeated-tag, one reference of block Pair, whose two definitions
# share the tag NO ("first", "second").
# With --many-blocks N, N more blocks M000, M001, ... with one reference
# each (their handles are not printed).
#   make_unit_drawing.py OUT LUNITS LUPREC AUNITS AUPREC [--two-blocks] [--repeated-tag] [--many-blocks N]
import sys

import ezdxf

out, lunits, luprec, aunits, auprec = sys.argv[1], *map(int, sys.argv[2:6])
doc = ezdxf.new("R2000")
doc.header["$LUNITS"] = lunits
doc.header["$LUPREC"] = luprec
doc.header["$AUNITS"] = aunits
doc.header["$AUPREC"] = auprec
doc.layers.add("Doors")
door = doc.blocks.new("Door")
door.add_attdef("A", (1, 0), text="a")
door.add_attdef("B", (0, 1), text="b")
msp = doc.modelspace()
places = [
    ((12, 36, 0), 0.0, (1, 1, 1), "0"),
    ((0.3125, 10.125, -3), 30.0, (0.5, 0.5, 0.5), "0"),
    ((-74.5, -105.25, 1 / 3), 45.5, (1 / 3, 2, 1), "0"),
    ((1e-5, 123456.789, 0), 200.0, (1, 1, 1), "0"),
    ((5.0625, -5, 5), 300.123456, (-1, 1, 1.5), "Doors"),
]
for i, (at, rotation, scale, layer) in enumerate(places):
    ref = msp.add_blockref("Door", at, dxfattribs={"rotation": rotation, "xscale": scale[0], "yscale": scale[1],
                                                   "zscale": scale[2], "layer": layer})
    ref.add_auto_attribs({"A": f"a{i}", "B": f"b{i}"})
    print(ref.dxf.handle)
if "--two-blocks" in sys.argv[6:]:
    window = doc.blocks.new("Window")
    window.add_attdef("B", (0, 1), text="b")
    window.add_attdef("A", (1, 0), text="a")
    for i, at in enumerate(((100, 200, 0), (-7.25, 3.125, 2))):
        ref = msp.add_blockref("Window", at, dxfattribs={"rotation": 12.5 * i})
        ref.add_auto_attribs({"B": f"wb{i}", "A": f"wa{i}"})
        print(ref.dxf.handle)
if "--repeated-tag" in sys.argv[6:]:
    pair = doc.blocks.new("Pair")
    pair.add_attdef("NO", (0, 0), text="n")
    pair.add_attdef("NO", (0, 1), text="n")
    ref = msp.add_blockref("Pair", (1, 2))
    ref.add_attrib("NO", "first", (1, 2))
    ref.add_attrib("NO", "second", (1, 3))
    print(ref.dxf.handle)
if "--many-blocks" in sys.argv[6:]:
    for i in range(int(sys.argv[sys.argv.index("--many-blocks") + 1])):
        many = doc.blocks.new(f"M{i:03d}")
        many.add_attdef("NO", (0, 0), text="0")
        msp.add_blockref(many.name, (i, -10)).add_auto_attribs({"NO": str(i)})
doc.saveas(out)
