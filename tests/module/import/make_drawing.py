# Writes the drawing of the import tests and prints the handles of its
# references, one "name handle" a line: W1 and W2 (block Window, attributes
# TAG1 and TAG2 at their definitions' places), a layer Doors, and a line.
import sys

import ezdxf

doc = ezdxf.new("R2000")
doc.header["$LUNITS"] = 2
doc.header["$LUPREC"] = 3
doc.header["$AUNITS"] = 0
doc.header["$AUPREC"] = 1
doc.layers.add("Doors")
window = doc.blocks.new("Window")
window.add_attdef("TAG1", (1, 0), text="t1", dxfattribs={"prompt": "First"})
window.add_attdef("TAG2", (0, 1), text="t2", dxfattribs={"prompt": "Second"})
msp = doc.modelspace()
names = {}
for name, at in (("W1", (10, 20, 0)), ("W2", (30, 40, 0))):
    ref = msp.add_blockref("Window", at)
    ref.add_auto_attribs({"TAG1": name + "-1", "TAG2": name + "-2"})
    names[name] = ref.dxf.handle
names["LINE"] = msp.add_line((0, 0), (1, 1)).dxf.handle
doc.saveas(sys.argv[1])
for name, handle in names.items():
    print(name, handle)
