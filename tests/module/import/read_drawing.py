# Prints each block reference of the saved drawing: handle, position,
# rotation (radians), scale factors, layer, then each attribute's tag, text
# and position; and each line's handle and layer.
import math
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
for e in doc.modelspace():
    if e.dxftype() == "INSERT":
        p = e.dxf.insert
        print("ref", e.dxf.handle, "%.6f %.6f %.6f" % (p.x, p.y, p.z), "%.6f" % math.radians(e.dxf.rotation),
              "%.6f %.6f %.6f" % (e.dxf.xscale, e.dxf.yscale, e.dxf.zscale), e.dxf.layer)
        for a in e.attribs:
            q = a.dxf.insert
            print("att", e.dxf.handle, a.dxf.tag, "[%s]" % a.dxf.text, "%.6f %.6f %.6f" % (q.x, q.y, q.z))
    elif e.dxftype() == "LINE":
        print("line", e.dxf.handle, e.dxf.layer)
