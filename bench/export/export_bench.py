"""The export of a generated drawing into the spreadsheet server, beside a
script of ours that writes the same worksheet layout with ezdxf and openpyxl.

Makes a drawing of COUNT references (100,000 by default) of one block with
four attributes (bench/dxf/make_drawing.py), then times:
  - sbcad -b: "sbond" -> "Export2" -> Enter with default settings, into a
    running `sbsheet serve` (its own process), then `sbsheet save`;
  - the reference: ezdxf reads the drawing, openpyxl writes the header row
    with its key comments and one row per reference with its handle comment,
    and saves.
Prints both times, their ratio and the machine's load average before and
after (both programs are timed on whatever else the machine runs; the export
is a run of short calls between two processes, so it suffers more from a busy
machine than the reference does), and the peak memory of the host and of the
spreadsheet server. Not a test: run it by hand after a build, pinned to two
cores of their own, e.g. `taskset -c 2,3`. `--cache DIR` keeps the drawing
between runs; `--no-reference` times ours alone (for a million references:
the reference would need some 17 GB).

Last figures, pinned to two cores (taskset -c 2,3) of the shared 16-core
machine, two sets of three runs in a row with the machine otherwise quiet
(load average 2 to 5): 4.44 s against 86.71 s (19.5 times), 3.17 s against
78.19 s (24.7 times), 3.16 s against 79.12 s (25.0 times); then 4.14 s
against 86.41 s (20.9 times), 3.49 s against 76.40 s (21.9 times), 3.98 s
against 81.09 s (20.4 times). At 20,000 references: 0.64 s, 25.6 times.
Of the export's time about 1.4 to 1.8 s is the host reading the 122 MB
drawing, 0.9 to 1.0 s the 200,000 calls for the handle comments (two a row,
the fewest the member table allows), 0.55 s the 80 value blocks, 0.4 s
building the rows and 0.3 to 0.45 s the save. Before the transport moved to
shared memory, five such pinned runs (load average 3 to 33) gave 5.67 to
6.51 s, 13.2 to 16.8 times.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

import ezdxf
import openpyxl
from openpyxl.comments import Comment
from openpyxl.styles import Font

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))
from measure import peak_of, run_measured, start_sheet_server  # noqa: E402

HEADER = ["Block name", "X", "Y", "Z", "Rotation", "Scale X", "Scale Y", "Scale Z", "Layer"]
KEYS = ["", "Sheetbond:X", "Sheetbond:Y", "Sheetbond:Z", "Sheetbond:Rotation", "Sheetbond:ScaleX",
        "Sheetbond:ScaleY", "Sheetbond:ScaleZ", "Sheetbond:Layer"]


def reference_export(drawing, out):
    doc = ezdxf.readfile(drawing)
    prec = doc.header.get("$LUPREC", 4)
    aprec = doc.header.get("$AUPREC", 0)
    book = openpyxl.Workbook()
    sheets = {}
    next_row = {}
    for ref in doc.modelspace().query("INSERT"):
        name = ref.dxf.name
        sheet = sheets.get(name)
        block = doc.blocks[name]
        tags = [d.dxf.tag for d in block.query("ATTDEF")]
        if sheet is None:
            sheet = book.create_sheet(name, 0)
            sheets[name] = sheet
            next_row[name] = 2
            header = [HEADER[0]] + tags + HEADER[1:]
            keys = [KEYS[0]] + [""] * len(tags) + KEYS[1:]
            for col, (text, key) in enumerate(zip(header, keys), start=1):
                cell = sheet.cell(row=1, column=col, value=text)
                cell.number_format = "@"
                if key:
                    cell.comment = Comment(key, "")
            sheet.row_dimensions[1].font = Font(bold=True)
        texts = {a.dxf.tag: a.dxf.text for a in ref.attribs}
        at = ref.dxf.insert
        values = [name] + [texts.get(t, "") for t in tags]
        values += [f"{at.x:.{prec}f}", f"{at.y:.{prec}f}", f"{at.z:.{prec}f}",
                   f"{ref.dxf.rotation:.{aprec}f}",
                   f"{ref.dxf.xscale:.{prec}f}", f"{ref.dxf.yscale:.{prec}f}", f"{ref.dxf.zscale:.{prec}f}",
                   ref.dxf.layer]
        row = next_row[name]
        next_row[name] = row + 1
        for col, text in enumerate(values, start=1):
            cell = sheet.cell(row=row, column=col, value=text)
            cell.number_format = "@"
        sheet.cell(row=row, column=1).comment = Comment(ref.dxf.handle, "")
    book.save(out)


def run(args, env, **kw):
    return subprocess.run(args, env=env, check=True, **kw)


def drawing_of(count, cache, work):
    """The benchmark drawing: made in `cache` once and kept there when a cache is given."""
    folder = cache or work
    drawing = os.path.join(folder, f"bench-{count}.dxf")
    if not os.path.exists(drawing):
        os.makedirs(folder, exist_ok=True)
        run([sys.executable, os.path.join(ROOT, "bench", "dxf", "make_drawing.py"), drawing + ".part", str(count)],
            None)
        os.replace(drawing + ".part", drawing)
    return drawing


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--count", type=int, default=100000)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--cache", help="folder that keeps the generated drawing between runs")
    parser.add_argument("--no-reference", dest="reference", action="store_false",
                        help="time only ours (at a million references the reference needs some 17 GB)")
    opts = parser.parse_args()
    bin_dir = os.path.join(opts.build, "bin")
    sbcad, sbsheet = os.path.join(bin_dir, "sbcad"), os.path.join(bin_dir, "sbsheet")

    load_before = os.getloadavg()[0]
    with tempfile.TemporaryDirectory() as work:
        drawing = drawing_of(opts.count, opts.cache, work)
        env = dict(os.environ, SHEETBOND_HOME=os.path.join(work, "home"), SHEETBOND_BATCH="1")
        os.makedirs(env["SHEETBOND_HOME"], mode=0o700)
        server = start_sheet_server(sbsheet, env)
        server_peak = 0
        try:
            script = os.path.join(work, "export.scr")
            with open(script, "w") as f:
                f.write("sbond\nExport2\n\n")
            ours = os.path.join(work, "ours.xlsx")
            start = time.perf_counter()
            host_peak = run_measured([sbcad, "-b", script, drawing], env, stdout=subprocess.DEVNULL)
            host_time = time.perf_counter() - start
            book = subprocess.run([sbsheet, "books"], env=env, capture_output=True, text=True,
                                  check=True).stdout.split("\n")[0]
            run([sbsheet, "save", book, ours], env)
            ours_time = time.perf_counter() - start
        finally:
            server_peak = peak_of(server.pid)
            subprocess.run([sbsheet, "quit", "--discard"], env=env, capture_output=True)
            server.wait(timeout=60)
        check = openpyxl.load_workbook(ours, read_only=True)
        rows = sum(ws.max_row for ws in check.worksheets if ws.max_row and ws.max_row > 1) - 1
        print(f"references: {opts.count}, value rows written by the export: {rows}")
        print(f"export (sbcad + sbsheet, save included): {ours_time:8.2f} s "
              f"(host {host_time:.2f} s, save {ours_time - host_time:.2f} s)")
        print(f"peak memory: host {host_peak / 2**20:.0f} MiB, spreadsheet server {server_peak / 2**20:.0f} MiB; "
              f"workbook {os.path.getsize(ours) / 2**20:.1f} MiB", flush=True)

        if opts.reference:
            theirs = os.path.join(work, "reference.xlsx")
            start = time.perf_counter()
            reference_export(drawing, theirs)
            reference_time = time.perf_counter() - start

    if opts.reference:
        print(f"reference (ezdxf + openpyxl, save included): {reference_time:8.2f} s")
        print(f"ratio reference / export: {reference_time / ours_time:.2f}")
    print("load average before / after: {:.1f} / {:.1f}".format(load_before, os.getloadavg()[0]))


if __name__ == "__main__":
    main()
