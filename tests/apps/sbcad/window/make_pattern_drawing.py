"""Makes a drawing of dashed lines and hatch patterns with ezdxf: the
linetypes ezdxf writes (their dash lengths in the LTYPE table), the
drawing's LTSCALE, an entity's own linetype scale, a layer's linetype, a
block whose outline takes the linetype of each reference, and hatches:
patterns at a scale and an angle, an island left open (and one ignored, as
its style says), a solid fill with a hole.

usage: make_pattern_drawing.py OUT.dxf
"""
import sys

import ezdxf
from ezdxf.lldxf.const import BOUNDARY_PATH_EXTERNAL, BOUNDARY_PATH_OUTERMOST


def main():
    doc = ezdxf.new("R2018", setup=True)
    doc.header["$LTSCALE"] = 0.5
    doc.header["$CELTSCALE"] = 3  # for new entities only: none of these
    doc.layers.add("HIDDEN", color=4, linetype="HIDDEN")
    msp = doc.modelspace()

    for row, linetype in enumerate(["DASHED", "CENTER", "DASHDOT", "DOT", "PHANTOM"]):
        msp.add_line((0, 40 - row * 2), (24, 40 - row * 2), dxfattribs={"linetype": linetype, "color": 2})
    msp.add_line((0, 30), (24, 30), dxfattribs={"linetype": "DASHED", "ltscale": 3, "color": 3})
    msp.add_line((0, 28), (24, 28), dxfattribs={"layer": "HIDDEN"})
    msp.add_circle((32, 36), 4, dxfattribs={"linetype": "DASHED", "color": 1})
    msp.add_arc((42, 36), 4, 0, 180, dxfattribs={"linetype": "CENTER", "color": 6})
    msp.add_lwpolyline([(30, 26, 0, 0, 0.6), (40, 26), (46, 30)], format="xyseb",
                       dxfattribs={"linetype": "DASHDOT", "color": 30})

    frame = doc.blocks.new("FRAME")
    frame.add_lwpolyline([(0, 0), (6, 0), (6, 4), (0, 4)], close=True, dxfattribs={"linetype": "BYBLOCK"})
    frame.add_circle((3, 2), 1)
    msp.add_blockref("FRAME", (0, 18), dxfattribs={"linetype": "DASHED", "color": 2})
    msp.add_blockref("FRAME", (8, 18), dxfattribs={"linetype": "CENTER", "color": 3})
    msp.add_blockref("FRAME", (16, 18), dxfattribs={"layer": "HIDDEN", "xscale": 1.5, "yscale": 1.5})

    island = msp.add_hatch(color=5)
    island.set_pattern_fill("ANSI31", scale=0.5)
    island.paths.add_polyline_path([(0, 0), (14, 0), (14, 12), (0, 12)], is_closed=True,
                                   flags=BOUNDARY_PATH_EXTERNAL)
    hole = island.paths.add_edge_path(flags=BOUNDARY_PATH_OUTERMOST)
    hole.add_arc((7, 6), 3, 0, 360)
    crossed = msp.add_hatch(color=1)
    crossed.set_pattern_fill("ANSI37", scale=0.75, angle=30)
    crossed.paths.add_polyline_path([(16, 0), (26, 0), (21, 10)], is_closed=True)
    brick = msp.add_hatch(color=30)
    brick.set_pattern_fill("BRICK", scale=0.2)
    brick.paths.add_polyline_path([(28, 0), (40, 0), (40, 8), (28, 8)], is_closed=True)
    solid = msp.add_hatch(color=3)
    solid.paths.add_polyline_path([(42, 0), (50, 0), (50, 10), (42, 10)], is_closed=True,
                                  flags=BOUNDARY_PATH_EXTERNAL)
    solid.paths.add_polyline_path([(44, 3), (48, 3), (48, 7), (44, 7)], is_closed=True,
                                  flags=BOUNDARY_PATH_OUTERMOST)
    ignoring = msp.add_hatch(color=6)
    ignoring.set_pattern_fill("ANSI31", scale=0.5)
    ignoring.dxf.hatch_style = 2  # islands ignored: the pattern runs through the hole
    ignoring.paths.add_polyline_path([(52, 0), (60, 0), (60, 8), (52, 8)], is_closed=True,
                                     flags=BOUNDARY_PATH_EXTERNAL)
    hole = ignoring.paths.add_edge_path(flags=BOUNDARY_PATH_OUTERMOST)
    hole.add_arc((56, 4), 2, 0, 360)
    doc.saveas(sys.argv[1])


if __name__ == "__main__":
    main()
