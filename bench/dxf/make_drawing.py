"""Makes the benchmark drawing with ezdxf: COUNT references of one block with
four attributes each, on ten layers, in model space (R2018).

usage: make_drawing.py OUT.dxf [COUNT]
"""
import sys

import ezdxf


def main():
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    doc = ezdxf.new("R2018")
    for i in range(10):
        doc.layers.add(f"LAYER{i}")
    block = doc.blocks.new("TAGGED")
    block.add_circle((0, 0), 1)
    for k, tag in enumerate(("NUMBER", "TYPE", "ROOM", "NOTE")):
        block.add_attdef(tag, (0, k * 0.5), dxfattribs={"height": 0.25, "prompt": tag.title()})
    msp = doc.modelspace()
    for i in range(count):
        ref = msp.add_blockref("TAGGED", (i % 1000 * 3.5, i // 1000 * 2.25),
                               dxfattribs={"layer": f"LAYER{i % 10}", "rotation": (i % 8) * 45})
        ref.add_auto_attribs({"NUMBER": f"N{i}", "TYPE": f"T{i % 7}", "ROOM": f"R{i % 300}",
                              "NOTE": "checked"})
    doc.saveas(out)


if __name__ == "__main__":
    main()
