# Prints every block reference of a drawing, one a line, each number exactly
# (repr): handle, insertion point, rotation (degrees), scale factors, layer,
# then each attribute's tag, text and insertion point.
import sys

import ezdxf

for e in ezdxf.readfile(sys.argv[1]).modelspace().query("INSERT"):
    d = e.dxf
    fields = [d.handle, *map(repr, (d.insert.x, d.insert.y, d.insert.z, d.rotation, d.xscale, d.yscale, d.zscale)),
              d.layer]
    for a in e.attribs:
        fields += [a.dxf.tag, a.dxf.text, *map(repr, tuple(a.dxf.insert))]
    print(" ".join(fields))
