"""The import of a 100,000-row workbook in the export's layout into the
drawing it came from, beside a script of ours that does the same with
openpyxl and ezdxf.

Makes the drawing of bench/dxf/make_drawing.py (COUNT references of one
block, four attributes each) and a workbook of its rows as the export writes
them (header with key comments, one row per reference with its handle
comment), with the first attribute of every row edited. Then times:
  - sbcad -b: "sbond" -> "Import" with IgnoreProps off, then SAVE, against a
    running `sbsheet serve` that has the workbook open;
  - the reference: openpyxl reads the workbook, ezdxf the drawing, every row
    is applied to its reference (attribute texts, insertion point, rotation,
    scale, layer) and the drawing saved.
Prints both times and their ratio. Not a test: run it by hand after a build.
SHEETBOND_TRACE=import,dxf in the environment makes sbcad print where its
time went (handle comments, row value blocks, cells, drawing changes, load,
save).

Figures (100,000 rows, the whole script pinned with taskset -c 4,5 to two
cores of a shared 16-core virtual machine, load average 2-6 elsewhere; three
runs one after the other on each build):
  main 8266456: import 4.23 s, reference 91.73 s: 21.70x
                import 4.71 s, reference 97.51 s: 20.70x
                import 4.92 s, reference 97.76 s: 19.86x
  main c7f8b62: import 5.22 s, reference 104.06 s: 19.93x
                import 7.86 s, reference 108.90 s: 13.85x
                import 6.30 s, reference 110.58 s: 17.55x
Goal: at least 10x. In traced runs of c7f8b62 (4.3-6.1 s for sbcad alone)
the drawing's load took 1.1-1.4 s, the import's spreadsheet calls 1.3-1.8 s
(the handle comment, three calls per row, 0.9-1.5 s of it), the drawing
changes 0.4-0.55 s and the save 1.2-1.9 s.

Also prints the peak memory of the host and of the spreadsheet server.
`--cache DIR` keeps the drawing and the workbook between runs;
`--no-reference` times ours alone. Above 200,000 rows the workbook is
written with xlsxwriter in its constant-memory mode from a plain scan of the
drawing (openpyxl and ezdxf would need several gigabytes for a million), and
the reference, which needs both, is left out.

usage: /usr/bin/python3 bench/import/import_bench.py [--count N] [--build DIR] [--cache DIR] [--no-reference]
"""
import argparse
import math
import os
import subprocess
import sys
import tempfile
import time

import ezdxf
import openpyxl
import xlsxwriter
from openpyxl.comments import Comment

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))
from measure import peak_of, run_measured, start_sheet_server  # noqa: E402

TAGS = ["NUMBER", "TYPE", "ROOM", "NOTE"]
HEADER = ["Block name"] + TAGS + ["X", "Y", "Z", "Rotation", "Scale X", "Scale Y", "Scale Z", "Layer"]
KEYS = [""] * 5 + ["Sheetbond:X", "Sheetbond:Y", "Sheetbond:Z", "Sheetbond:Rotation", "Sheetbond:ScaleX",
                   "Sheetbond:ScaleY", "Sheetbond:ScaleZ", "Sheetbond:Layer"]


# The import reads rows 1 to 65535 of a worksheet, so the rows go to
# worksheets of 50,000 each and the import reads every worksheet.
ROWS_PER_SHEET = 50000


def new_sheet(book, number):
    sheet = book.create_sheet(f"TAGGED {number}")
    for col, (text, key) in enumerate(zip(HEADER, KEYS), start=1):
        cell = sheet.cell(row=1, column=col, value=text)
        if key:
            cell.comment = Comment(key, "")
    return sheet


def make_workbook(drawing, out):
    doc = ezdxf.readfile(drawing)
    book = openpyxl.Workbook()
    book.remove(book.active)
    sheet, row, count = None, 1, 0
    for ref in doc.modelspace().query("INSERT"):
        if count % ROWS_PER_SHEET == 0:
            sheet, row = new_sheet(book, count // ROWS_PER_SHEET + 1), 1
        count += 1
        row += 1
        texts = {a.dxf.tag: a.dxf.text for a in ref.attribs}
        at = ref.dxf.insert
        values = [ref.dxf.name, "edited " + texts["NUMBER"]] + [texts[t] for t in TAGS[1:]]
        values += [f"{at.x:.4f}", f"{at.y + 1:.4f}", f"{at.z:.4f}", f"{ref.dxf.rotation:.0f}",
                   "1.0000", "1.0000", "1.0000", ref.dxf.layer]
        for col, text in enumerate(values, start=1):
            sheet.cell(row=row, column=col, value=text)
        sheet.cell(row=row, column=1).comment = Comment(ref.dxf.handle, "")
    book.save(out)
    return count


# Above this many rows the workbook is made without holding it or the
# drawing in memory.
LARGE = 200000


def scan_references(drawing):
    """(name, handle, layer, x, y, z, rotation, {tag: text}) of each INSERT in
    the drawing's ENTITIES, read as plain group code and value lines."""
    with open(drawing, encoding="utf-8", errors="replace") as f:
        lines = iter(f)
        in_entities = False
        current = None
        kind = None
        for code_line in lines:
            code = int(code_line)
            value = next(lines).rstrip("\r\n")
            if code == 0:
                if kind == "INSERT" and current is not None and value != "ATTRIB":
                    yield current
                    current = None
                if value == "ATTRIB" and current is not None:
                    kind = "ATTRIB"
                    current[7].append(["", ""])
                    continue
                if kind == "ATTRIB" and value == "SEQEND":
                    yield current
                    current = None
                kind = value
                if value == "INSERT" and in_entities:
                    current = ["", "", "", 0.0, 0.0, 0.0, 0.0, []]
                continue
            if code == 2 and kind == "SECTION":
                in_entities = value == "ENTITIES"
            if current is None:
                continue
            if kind == "INSERT":
                slot = {2: 0, 5: 1, 8: 2, 10: 3, 20: 4, 30: 5, 50: 6}.get(code)
                if slot is not None:
                    current[slot] = float(value) if slot >= 3 else value
            elif kind == "ATTRIB":
                if code == 2:
                    current[7][-1][0] = value
                elif code == 1:
                    current[7][-1][1] = value


def make_large_workbook(drawing, out):
    """The workbook of make_workbook, written row by row with xlsxwriter."""
    book = xlsxwriter.Workbook(out, {"constant_memory": True})
    sheet, row, count = None, 0, 0
    for name, handle, layer, x, y, z, rotation, attribs in scan_references(drawing):
        if count % ROWS_PER_SHEET == 0:
            sheet, row = book.add_worksheet(f"TAGGED {count // ROWS_PER_SHEET + 1}"), 0
            for col, (text, key) in enumerate(zip(HEADER, KEYS)):
                sheet.write_string(0, col, text)
                if key:
                    sheet.write_comment(0, col, key)
        count += 1
        row += 1
        texts = dict(attribs)
        values = [name, "edited " + texts["NUMBER"]] + [texts[t] for t in TAGS[1:]]
        values += [f"{x:.4f}", f"{y + 1:.4f}", f"{z:.4f}", f"{rotation:.0f}", "1.0000", "1.0000", "1.0000", layer]
        for col, text in enumerate(values):
            sheet.write_string(row, col, text)
        sheet.write_comment(row, 0, handle)
    book.close()
    return count


def reference_import(book_path, drawing, out):
    book = openpyxl.load_workbook(book_path)
    doc = ezdxf.readfile(drawing)
    header = None
    for sheet in book.worksheets:
        for row in sheet.iter_rows(min_row=1):
            first = row[0]
            if first.comment is None:
                if first.value == "Block name":
                    header = [(c.value, c.comment.text if c.comment else None) for c in row]
                continue
            ref = doc.entitydb.get(first.comment.text)
            if ref is None or ref.dxftype() != "INSERT" or header is None:
                continue
            texts, point, scale = {}, [None, None, None], []
            rotation = layer = None
            for (title, key), cell in zip(header, row):
                value = cell.value
                if key is None:
                    if title:
                        texts[title.upper()] = "" if value is None else str(value)
                elif key in ("Sheetbond:X", "Sheetbond:Y", "Sheetbond:Z"):
                    point["XYZ".index(key[-1])] = float(value)
                elif key.startswith("Sheetbond:Scale"):
                    scale.append(float(value))
                elif key == "Sheetbond:Rotation":
                    rotation = float(value)
                elif key == "Sheetbond:Layer":
                    layer = value
            for att in ref.attribs:
                if att.dxf.tag.upper() in texts:
                    att.dxf.text = texts[att.dxf.tag.upper()]
            old = ref.dxf.insert
            ref.dxf.insert = point
            ref.dxf.xscale, ref.dxf.yscale, ref.dxf.zscale = scale
            ref.dxf.rotation = rotation
            ref.dxf.layer = layer
            # The attributes follow the reference as their definitions place
            # them; for this block (no scale or rotation change) that is the move.
            move = ezdxf.math.Vec3(point) - old
            for att in ref.attribs:
                att.dxf.insert = att.dxf.insert + move
    doc.saveas(out)


def run(args, env, **kw):
    return subprocess.run(args, env=env, check=True, **kw)


def made(path, make):
    """`path`, made by make(path) unless it is there; returns make's answer or None."""
    if os.path.exists(path):
        return None
    answer = make(path + ".part")
    os.replace(path + ".part", path)
    return answer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--count", type=int, default=100000)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--cache", help="folder that keeps the drawing and the workbook between runs")
    parser.add_argument("--no-reference", dest="reference", action="store_false")
    opts = parser.parse_args()
    bin_dir = os.path.join(opts.build, "bin")
    sbcad, sbsheet = os.path.join(bin_dir, "sbcad"), os.path.join(bin_dir, "sbsheet")
    large = opts.count > LARGE
    reference = opts.reference and not large

    with tempfile.TemporaryDirectory() as work:
        folder = opts.cache or work
        os.makedirs(folder, exist_ok=True)
        drawing = os.path.join(folder, f"bench-{opts.count}.dxf")
        made(drawing, lambda p: run([sys.executable, os.path.join(ROOT, "bench", "dxf", "make_drawing.py"), p,
                                     str(opts.count)], None))
        book = os.path.join(folder, f"rows-{opts.count}.xlsx")
        made(book, lambda p: (make_large_workbook if large else make_workbook)(drawing, p))
        rows = opts.count
        env = dict(os.environ, SHEETBOND_HOME=os.path.join(work, "home"), SHEETBOND_BATCH="1")
        os.makedirs(env["SHEETBOND_HOME"], mode=0o700)  # the per-user root and its folders are private
        os.makedirs(os.path.join(env["SHEETBOND_HOME"], "registry"), mode=0o700)
        with open(os.path.join(env["SHEETBOND_HOME"], "registry", "HKCU.reg"), "w") as f:
            f.write("Windows Registry Editor Version 5.00\r\n\r\n"
                    "[HKEY_CURRENT_USER\\SOFTWARE\\Norvik\\Sheetbond\\Settings\\Export]\r\n\r\n"
                    "[HKEY_CURRENT_USER\\SOFTWARE\\Norvik\\Sheetbond\\Settings\\Import]\r\n"
                    "\"IgnoreProps\"=dword:00000000\r\n"
                    "\"ImportSettings\"=dword:00000001\r\n")
        server = start_sheet_server(sbsheet, env)
        ours = os.path.join(work, "ours.dxf")
        try:
            run([sbsheet, "open", book], env, stdout=subprocess.DEVNULL)
            script = os.path.join(work, "import.scr")
            with open(script, "w") as f:
                f.write(f"sbond\nImport\nSAVE\n{ours}\n")
            start = time.perf_counter()
            host_peak = run_measured([sbcad, "-b", script, drawing], env, stdout=subprocess.DEVNULL)
            ours_time = time.perf_counter() - start
            ours_load = os.getloadavg()[0]
        finally:
            server_peak = peak_of(server.pid)
            subprocess.run([sbsheet, "quit", "--discard"], env=env, capture_output=True)
            server.wait(timeout=60)

        if reference:
            theirs = os.path.join(work, "reference.dxf")
            start = time.perf_counter()
            reference_import(book, drawing, theirs)
            reference_time = time.perf_counter() - start

        # Every edit must be in the drawings (ours read back with a plain scan
        # where ezdxf would need gigabytes).
        for path in (ours, theirs) if reference else (ours,):
            if large:
                edited = sum(1 for r in scan_references(path)
                             for tag, text in r[7] if tag == "NUMBER" and text.startswith("edited "))
            else:
                doc = ezdxf.readfile(path)
                edited = sum(1 for ref in doc.modelspace().query("INSERT")
                             for a in ref.attribs if a.dxf.tag == "NUMBER" and a.dxf.text.startswith("edited "))
            if edited != rows:
                sys.exit(f"{os.path.basename(path)}: {edited} of {rows} rows applied")

    # Our import waits on another process for every call, so a busy machine
    # slows it far more than the reference: the load goes with the figures.
    print("load average over the last minute: %.1f after the import, %.1f now"
          % (ours_load, os.getloadavg()[0]))
    print(f"rows imported: {rows}")
    print(f"import (sbcad + sbsheet, save included): {ours_time:8.2f} s")
    print(f"peak memory: host {host_peak / 2**20:.0f} MiB, spreadsheet server {server_peak / 2**20:.0f} MiB")
    if reference:
        print(f"reference (openpyxl + ezdxf, save included): {reference_time:8.2f} s")
        print(f"ratio reference / import: {reference_time / ours_time:.2f}")


if __name__ == "__main__":
    main()
