"""The export of many block names, each into a worksheet of its own (the
default settings): how its time grows with the number of names.

Makes a drawing of N block names with one reference each (one attribute),
for each N of --counts (500 and 5,000 by default), and times sbcad -b:
"sbond" -> "Export2" -> Enter into a running `sbsheet serve`. Every new
sheet is checked against the names of the sheets before it; reading those
names again for every sheet made the time grow with the square of N. Prints
each time and its ratio to the first: time that grows with N alone gives 10
for ten times the names. Not a test: run it by hand after a build, pinned to
two cores of their own, e.g. `taskset -c 2,3`; --build names another build.

Last figures, pinned to two cores (taskset -c 2,3) of the shared 16-core
machine (load average 15 to 20): 500 names 0.15 to 0.18 s, 5,000 names 1.29
to 1.94 s (8.6 to 11.1 times); the build before the names were kept, in the
same conditions: 1.35 s and 155.78 s (115 times).
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

import ezdxf

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))
from measure import start_sheet_server  # noqa: E402


def make_drawing(path, count):
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    for i in range(count):
        block = doc.blocks.new(f"B{i:05d}")
        block.add_attdef("NO", (0, 0), text="0")
        msp.add_blockref(block.name, (i, 0)).add_auto_attribs({"NO": str(i)})
    doc.saveas(path)


def time_export(bin_dir, work, count):
    sbcad, sbsheet = os.path.join(bin_dir, "sbcad"), os.path.join(bin_dir, "sbsheet")
    drawing = os.path.join(work, f"names{count}.dxf")
    make_drawing(drawing, count)
    env = dict(os.environ, SHEETBOND_HOME=os.path.join(work, f"home{count}"), SHEETBOND_BATCH="1")
    os.makedirs(env["SHEETBOND_HOME"], mode=0o700)
    server = start_sheet_server(sbsheet, env)
    try:
        script = os.path.join(work, "export.scr")
        with open(script, "w") as f:
            f.write("sbond\nExport2\n\n")
        start = time.perf_counter()
        subprocess.run([sbcad, "-b", script, drawing], env=env, stdout=subprocess.DEVNULL, check=True)
        elapsed = time.perf_counter() - start
        book = subprocess.run([sbsheet, "books"], env=env, capture_output=True, text=True,
                              check=True).stdout.split("\n")[0]
        sheets = subprocess.run([sbsheet, "sheets", book], env=env, capture_output=True, text=True,
                                check=True).stdout.split()
    finally:
        subprocess.run([sbsheet, "quit", "--discard"], env=env, capture_output=True)
        server.wait(timeout=60)
    named = sum(1 for s in sheets if s.startswith("B"))
    return elapsed, named


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--counts", type=int, nargs="+", default=[500, 5000])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    opts = parser.parse_args()
    bin_dir = os.path.join(opts.build, "bin")
    load_before = os.getloadavg()[0]
    first = None
    with tempfile.TemporaryDirectory() as work:
        for count in opts.counts:
            elapsed, named = time_export(bin_dir, work, count)
            first = first or (count, elapsed)
            print(f"{count:6d} block names: {elapsed:8.2f} s ({named} sheets named after their block), "
                  f"{elapsed / first[1]:6.2f} times the time of {first[0]}", flush=True)
    print("load average before / after: {:.1f} / {:.1f}".format(load_before, os.getloadavg()[0]))


if __name__ == "__main__":
    sys.exit(main())
