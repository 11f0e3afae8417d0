"""The export into LibreOffice Calc, beside the export into sbsheet and the
ezdxf + openpyxl script of export_bench.py, all in one run.

For each COUNT (10,000 and 100,000 by default) makes the drawing of
export_bench.py (one block, four attributes) and times, save included:
  - sbcad -b "sbond" -> "Export2" -> Enter into a running `sbsheet serve`,
    then `sbsheet save`;
  - the same into a running `sbcalc serve --headless` (its Calc started
    beforehand, as a person's Calc is open already), then `sbcalc save`
    through Calc's own .xlsx filter;
  - the reference: ezdxf reads, openpyxl writes and saves the same layout.
Where Calc's time goes: the sbcalc server runs with SHEETBOND_TRACE=calc
and prints, when it ends, every member it served with its calls and their
time; the table is shown with the calls per reference, beside the cost of
one bare UNO round trip to Calc (timed by `sbcalc probe` in the same run).
Goal: 10,000 references into Calc faster than the reference.
Not a test: run it by hand after a build, e.g. pinned to two cores of their
own with `taskset -c 2,3`.

Last figures, on the shared 16-core machine (load average 13 to 14), not
pinned, 10,000 references: Calc 15.1 s against 5.5 s for the reference and
0.3 s into sbsheet (before the server held its workbooks still during a
burst of calls, 33.8 s). The goal (Calc faster than the reference) is not
met, and cannot be through Calc's own filter: Calc's save of a workbook with
10,000 notes takes 7 to 8 s by itself (measured with nothing else in the
workbook), more than the whole reference. Two member calls a reference (the
first cell, then AddComment). AddComment costs 0.44 ms (1.9 ms before): two
UNO round trips of 45 to 150 us each and Calc's own insertion of the note
(about 0.12 ms inside Calc, bench/export/calc_in_process_probe.py). A note
inserted into the sheet a view shows cost 1.5 ms, for the view's walk over
every drawing object, which is why the server has the view show another
sheet meanwhile; the view shows the sheet again at the save, which costs
about 1.5 s of it. The value blocks, formats and AutoFit take under 1 s.
100,000 references: the run was stopped after 38 minutes, still in the
export (before the save); a profile of Calc then was led by its own
position arithmetic for each new note, which grows with the note's row.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

from export_bench import reference_export

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def run(args, env, **kw):
    return subprocess.run(args, env=env, check=True, **kw)


def start_server(program, serve, env, log):
    run([program, "register", *serve[1:]], env, stdout=subprocess.DEVNULL)
    server = subprocess.Popen([program, *serve], env=env, stdout=subprocess.DEVNULL, stderr=log)
    for _ in range(900):
        if subprocess.run([program, "books"], env=env, capture_output=True).returncode == 0:
            return server
        time.sleep(0.1)
    raise RuntimeError(f"{program} did not start")


def export(bin_dir, program, serve, drawing, work, env, log):
    """The export's time, save included, with the server already running."""
    sbcad = os.path.join(bin_dir, "sbcad")
    server = start_server(program, serve, env, log)
    try:
        script = os.path.join(work, "export.scr")
        with open(script, "w") as f:
            f.write("sbond\nExport2\n\n")
        out = os.path.join(work, os.path.basename(program) + ".xlsx")
        start = time.perf_counter()
        run([sbcad, "-b", script, drawing], env, stdout=subprocess.DEVNULL)
        book = subprocess.run([program, "books"], env=env, capture_output=True, text=True,
                              check=True).stdout.split("\n")[0]
        run([program, "save", book, out], env)
        return time.perf_counter() - start
    finally:
        subprocess.run([program, "quit", "--discard"], env=env, capture_output=True)
        server.wait(timeout=120)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--counts", default="10000,100000")
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    opts = parser.parse_args()
    bin_dir = os.path.join(opts.build, "bin")
    sbsheet, sbcalc = os.path.join(bin_dir, "sbsheet"), os.path.join(bin_dir, "sbcalc")

    for count in (int(c) for c in opts.counts.split(",")):
        with tempfile.TemporaryDirectory() as work:
            drawing = os.path.join(work, "bench.dxf")
            run([sys.executable, os.path.join(ROOT, "bench", "dxf", "make_drawing.py"), drawing, str(count)], None)
            env = dict(os.environ, SHEETBOND_HOME=os.path.join(work, "home"), SHEETBOND_BATCH="1")
            env.pop("SHEETBOND_TRACE", None)
            os.makedirs(env["SHEETBOND_HOME"], mode=0o700)
            log = open(os.path.join(work, "server.log"), "w+")
            sheet_time = export(bin_dir, sbsheet, ["serve"], drawing, work, env, log)
            calc_env = dict(env, SHEETBOND_TRACE="calc")
            log.seek(0)
            log.truncate()
            calc_time = export(bin_dir, sbcalc, ["serve", "--headless"], drawing, work, calc_env, log)
            log.flush()
            log.seek(0)
            profile = [line.rstrip() for line in log if line.startswith("  ")]
            start = time.perf_counter()
            reference_export(drawing, os.path.join(work, "reference.xlsx"))
            reference_time = time.perf_counter() - start
            probe = subprocess.run([sbcalc, "probe"], env=env, capture_output=True, text=True).stdout.strip()

        print(f"== {count} references")
        print(f"export into sbsheet (save included):        {sheet_time:8.2f} s")
        print(f"export into LibreOffice Calc (save included): {calc_time:8.2f} s")
        print(f"reference (ezdxf + openpyxl, save included): {reference_time:8.2f} s")
        print(f"ratio reference / Calc: {reference_time / calc_time:.2f}; Calc / sbsheet: {calc_time / sheet_time:.2f}")
        print("the sbcalc server's members (id, calls, ms, us a call):")
        for line in profile:
            parts = line.split()
            per_ref = f"{int(parts[1]) / count:6.2f} a reference" if len(parts) >= 2 and parts[1].isdigit() else ""
            print(f"{line}   {per_ref}")
        if probe:
            print(f"one UNO round trip to Calc: {probe}")
        print(flush=True)


if __name__ == "__main__":
    main()
