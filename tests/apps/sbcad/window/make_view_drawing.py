"""Makes a drawing with one entity of each kind the drawing view shows,
with ezdxf: layers coloured by index and by true colour, a frozen and a
switched-off layer (whose entities must not show), line weights, a block
with attributes, a nested block, a MINSERT and a dimension.

usage: make_view_drawing.py OUT.dxf
"""
import sys

import ezdxf


def main():
    doc = ezdxf.new("R2018", setup=True)
    doc.layers.add("RED", color=1)
    doc.layers.add("TRUE", true_color=ezdxf.rgb2int((255, 140, 0)))
    doc.layers.add("FROZEN", color=3).freeze()
    doc.layers.add("OFF", color=4).off()
    doc.layers.add("THICK", color=5, lineweight=70)
    msp = doc.modelspace()

    msp.add_line((0, 0), (40, 0), dxfattribs={"layer": "RED"})
    msp.add_line((0, 0), (0, 30), dxfattribs={"layer": "THICK"})
    msp.add_lwpolyline([(2, 2, 0, 0, 0.5), (12, 2), (12, 8), (2, 8)], format="xyseb", close=True,
                       dxfattribs={"layer": "TRUE"})
    msp.add_polyline2d([(14, 2), (20, 2), (20, 8)], dxfattribs={"color": 6})
    msp.add_circle((28, 5), 3, dxfattribs={"color": 2})
    msp.add_arc((36, 5), 3, 0, 180, dxfattribs={"color": 3})
    msp.add_ellipse((6, 14), major_axis=(4, 0), ratio=0.5, dxfattribs={"color": 4})
    msp.add_spline([(12, 12), (15, 17), (18, 11), (21, 16)], dxfattribs={"color": 30})
    msp.add_text("TEXT", height=1.5, dxfattribs={"color": 7}).set_placement((24, 12))
    msp.add_mtext("Multi\\Pline {\\H0.8x;text}", dxfattribs={"char_height": 1.2, "insert": (32, 16), "color": 140})
    msp.add_solid([(2, 20), (6, 20), (2, 24), (6, 24)], dxfattribs={"color": 1})
    msp.add_point((9, 22), dxfattribs={"color": 2})
    hatch = msp.add_hatch(color=5)
    hatch.paths.add_polyline_path([(12, 20), (18, 20), (18, 25), (12, 25)], is_closed=True)
    outline = msp.add_hatch(color=3)
    outline.set_pattern_fill("ANSI31", scale=0.5)
    outline.paths.add_polyline_path([(20, 20), (26, 20), (23, 25)], is_closed=True)
    msp.add_line((0, 40), (40, 40), dxfattribs={"layer": "FROZEN"})
    msp.add_line((0, 42), (40, 42), dxfattribs={"layer": "OFF"})

    leaf = doc.blocks.new("LEAF")
    leaf.add_circle((0, 0), 0.5, dxfattribs={"color": 0})
    tagged = doc.blocks.new("TAGGED")
    tagged.add_lwpolyline([(-1.5, -1), (1.5, -1), (1.5, 1), (-1.5, 1)], close=True)
    tagged.add_blockref("LEAF", (0, 0))
    tagged.add_attdef("NUMBER", (-1.3, -0.6), dxfattribs={"height": 0.5})
    ref = msp.add_blockref("TAGGED", (30, 24), dxfattribs={"color": 1, "rotation": 15})
    ref.add_auto_attribs({"NUMBER": "A-1"})
    msp.add_blockref("LEAF", (34, 28), dxfattribs={"color": 3, "xscale": 2, "yscale": 2})
    grid = msp.add_blockref("LEAF", (2, 28), dxfattribs={"color": 6})
    grid.grid(size=(2, 4), spacing=(1.5, 2.5))

    dim = msp.add_linear_dim(base=(2, 34), p1=(2, 30), p2=(16, 30), dxfattribs={"color": 2})
    dim.render()

    doc.saveas(sys.argv[1])


if __name__ == "__main__":
    main()
