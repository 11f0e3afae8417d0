"""The live link with LibreOffice Calc as a person meets it: edits typed into
Calc's window reach the drawing.

Makes the drawing and workbook of live_link_bench.py (COUNT references of
block TAGS, attributes A and B), starts a display server of its own (Xvfb,
a free display), `sbcalc serve` with a windowed Calc on it and the workbook
open, and `sbcad` on the drawing at a pseudo-terminal with the link on.

EDITS edits are typed into column B (attribute A) with xdotool, as a person
types: the text, then Enter, which moves Calc's cursor to the next row. Each
is typed after a random pause of up to a second, so that edits fall anywhere
between two ticks of the host's one-second timer. An edit's latency runs
from the Enter key to the end of the deferred import that applied it (the
host's prompt after "_import2"). Prints the median and the 99th percentile
(goal: at most 1.1 s). Then the drawing is saved and read back with ezdxf:
every edited attribute must hold its text (none lost), or the run fails.
Not a test: run it by hand after a build (needs xvfb and xdotool).

Last figures, 100 typed edits on the shared machine (load average 8 to
10), with the server holding its workbooks still during bursts of calls:
median 0.617 s, 99th percentile 1.029 s, max 1.047 s; none lost.
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

import ezdxf

from live_link_bench import DRAIN, PROMPT, Terminal, make_files, percentile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def start_display():
    """Xvfb on a display it chooses; the process and the display's name."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read)
    return xvfb, ":" + number.decode().strip()


def typed(i):
    # Calc's autocorrection capitalises a text's first letter as a person
    # types it: these begin with a digit, and are no number or date.
    return f"{i}-typed"


def run(build, env, *args):
    result = subprocess.run([os.path.join(build, "sbcalc"), *args], env=env, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"sbcalc {' '.join(args)}: {result.stderr}")
    return result.stdout


def xdotool(env, *args):
    return subprocess.run(["xdotool", *args], env=env, check=True, capture_output=True, text=True).stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--edits", type=int, default=100)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "bin"))
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    with tempfile.TemporaryDirectory(prefix="sb-calc-livelink-bench-") as folder:
        xvfb, display = start_display()
        env = dict(os.environ, SHEETBOND_HOME=os.path.join(folder, "home"), TERM="dumb", DISPLAY=display)
        env.pop("SHEETBOND_TRACE", None)
        drawing, workbook, handles = make_files(folder, args.edits)
        run(build, env, "register")
        server = subprocess.Popen([os.path.join(build, "sbcalc"), "serve"], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        host = None
        saved = os.path.join(folder, "saved.dxf")
        try:
            for _ in range(600):
                if subprocess.run([os.path.join(build, "sbcalc"), "books"], env=env,
                                  capture_output=True).returncode == 0:
                    break
                time.sleep(0.1)
            book = run(build, env, "open", workbook).strip()
            window = xdotool(env, "search", "--sync", "--name", book).split()[0]

            # At the terminal, not in a window of its own on the display.
            host = Terminal([os.path.join(build, "sbcad"), "--console", drawing], env)
            seen = host.wait_for(PROMPT, 0)
            host.type("sbond")
            seen = host.wait_for("<Export>: ", seen)
            host.type("Connect")
            seen = host.wait_for(PROMPT, seen)

            # The cursor to B2; each Enter moves it one row down.
            xdotool(env, "windowfocus", "--sync", window)
            xdotool(env, "key", "--window", window, "ctrl+Home", "Right", "Down")
            latencies = []
            rng = random.Random(12)
            for i in range(args.edits):
                time.sleep(rng.random())
                xdotool(env, "type", "--delay", "5", typed(i))
                mark = host.length()
                start = time.monotonic()
                xdotool(env, "key", "Return")
                drained = host.wait_for(DRAIN, mark, limit=30)
                seen = host.wait_for(PROMPT, drained)
                latencies.append(time.monotonic() - start)
            print(f"latency over {len(latencies)} typed edits: median {statistics.median(latencies):.3f} s, "
                  f"99th percentile {percentile(latencies, 99):.3f} s, max {max(latencies):.3f} s "
                  f"(goal: 99th percentile at most 1.1 s)", flush=True)

            host.type("SAVEAS")
            seen = host.wait_for("Save drawing as", seen)
            host.type(saved)
            seen = host.wait_for(PROMPT, seen)
            host.type("QUIT")
            host.process.wait(timeout=120)
        finally:
            if host and host.process.poll() is None:
                host.process.kill()
            subprocess.run([os.path.join(build, "sbcalc"), "quit", "--discard"], env=env, capture_output=True)
            try:
                server.wait(timeout=60)
            except subprocess.TimeoutExpired:
                server.kill()
            xvfb.terminate()
            xvfb.wait(timeout=30)

        doc = ezdxf.readfile(saved)
        by_handle = {ref.dxf.handle: {a.dxf.tag: a.dxf.text for a in ref.attribs}
                     for ref in doc.modelspace().query("INSERT")}
        lost = sum(1 for i, handle in enumerate(handles) if by_handle.get(handle, {}).get("A") != typed(i))
        print(f"drawing read back: {lost} of {len(handles)} typed edits did not reach it", flush=True)
        return 1 if lost else 0


if __name__ == "__main__":
    sys.exit(main())
