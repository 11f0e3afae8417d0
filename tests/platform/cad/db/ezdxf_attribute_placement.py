"""Where ezdxf places the attributes of a block reference.

Builds the block the placement test builds (base point and attribute
definitions below, kept in step with placement_test.cpp), then for each case
line on standard input - "x y z sx sy sz rotation_deg nx ny nz", the insertion
point in the reference's object coordinates - makes a reference, lets ezdxf
attach its attributes and prints one line per attribute:
  tag ix iy iz ax ay az height rotation_deg width oblique_deg ex ey ez
with points in world coordinates. A line "insert wx wy wz" before them gives
the reference's insertion point in world coordinates.
"""
import sys

import ezdxf
from ezdxf.math import OCS

BASE = (1.0, 2.0, 0.0)
# tag, insert, align point, halign, valign, height, rotation, width, oblique
DEFINITIONS = [
    ("LEFT", (3.0, 4.0, 0.0), None, 0, 0, 2.0, 30.0, 0.8, 0.0),
    ("CENTER", (5.0, 6.0, 0.0), (7.0, 6.5, 0.0), 1, 2, 1.0, 0.0, 1.0, 0.0),
    ("FIT", (-2.0, 1.0, 0.0), (4.0, 1.0, 0.0), 5, 0, 0.5, 0.0, 1.2, 0.0),
    ("SLANT", (0.0, -3.0, 0.0), None, 0, 0, 1.5, 0.0, 1.0, 15.0),
]


def main():
    doc = ezdxf.new("R2000")
    block = doc.blocks.new("B", base_point=BASE)
    for tag, ins, align, h, v, height, rot, width, obl in DEFINITIONS:
        attribs = {"height": height, "rotation": rot, "width": width, "oblique": obl,
                   "halign": h, "valign": v}
        if align is not None:
            attribs["align_point"] = align
        block.add_attdef(tag, insert=ins, text="default", dxfattribs=attribs)
    msp = doc.modelspace()
    for line in sys.stdin:
        if not line.strip():
            continue
        x, y, z, sx, sy, sz, rot, nx, ny, nz = map(float, line.split())
        ref = msp.add_blockref("B", (x, y, z), dxfattribs={
            "xscale": sx, "yscale": sy, "zscale": sz, "rotation": rot, "extrusion": (nx, ny, nz)})
        ref.add_auto_attribs({tag: "v" for tag, *_ in DEFINITIONS})
        w = OCS(ref.dxf.extrusion).to_wcs(ref.dxf.insert)
        print("insert %.17g %.17g %.17g" % (w.x, w.y, w.z))
        for att in ref.attribs:
            d = att.dxf
            ocs = OCS(d.extrusion)
            i = ocs.to_wcs(d.insert)
            a = ocs.to_wcs(d.align_point) if d.hasattr("align_point") else i
            e = d.extrusion
            print("%s %s" % (d.tag, " ".join("%.17g" % v for v in (
                i.x, i.y, i.z, a.x, a.y, a.z, d.height, d.rotation, d.width, d.oblique, e.x, e.y, e.z))))


if __name__ == "__main__":
    main()
