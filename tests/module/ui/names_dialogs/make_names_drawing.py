# Writes the drawing of the block-name dialog tests: blocks with attributes
# whose names exercise the patterns (Apple, Anchor, apex, abc, ac, abbc),
# blocks without attributes (Arch, Plain), layers Walls and Doors, and
# references of Apple (one per layer), abc (on Doors) and Arch.
import sys

import ezdxf

doc = ezdxf.new("R2000")
doc.layers.add("Walls")
doc.layers.add("Doors")
for name in ["Apple", "Anchor", "apex", "abc", "ac", "abbc"]:
    doc.blocks.new(name).add_attdef("TAG", (0, 0), text="-", dxfattribs={"prompt": "Tag"})
for name in ["Arch", "Plain"]:
    doc.blocks.new(name).add_line((0, 0), (1, 1))
msp = doc.modelspace()


def place(block, at, layer, value=None):
    ref = msp.add_blockref(block, at, dxfattribs={"layer": layer})
    if value is not None:
        ref.add_attrib("TAG", value, at)


place("Apple", (0, 0), "Walls", "apple-walls")
place("Apple", (10, 0), "Doors", "apple-doors")
place("abc", (20, 0), "Doors", "abc-doors")
place("Arch", (30, 0), "Walls")
doc.saveas(sys.argv[1])
