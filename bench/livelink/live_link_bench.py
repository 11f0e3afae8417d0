"""The live link as a person meets it: how long an edit in the spreadsheet
takes to reach the drawing, and how fast a burst of queued edits is applied.

Makes a drawing of COUNT references of block TAGS (attributes A and B) and
the workbook the export writes for it (header in row 1, each reference's
handle as the comment of column 1), runs `sbsheet serve` with the workbook
open and `sbcad` on the drawing at a pseudo-terminal, the link on.

1. Latency: EDITS edits one after another by `sbsheet set` in column B
   (attribute A), each after a random pause of up to a second, so that edits
   fall anywhere between two ticks of the one-second timer as a person's do.
   An edit's latency runs from the start of `sbsheet set` to the end of the
   deferred import that applied it: the host's prompt after "_import2".
   Prints the median and the 99th percentile (goal: at most 1.1 s).
2. Burst: with the host held at a prompt, so that no tick may drain, BURST
   values are put one cell at a time into column C (attribute B) through the
   automation members (livelink_edit_burst): BURST change events, BURST
   queued records. The prompt is answered, and the next tick's deferred
   import applies them all; its length, from its "_import2" to the prompt
   after it, gives the edits applied per second (goal: 5,000 or more).
   Beside it, the reference: as many single member calls to the spreadsheet
   as the drain makes (CALLS_PER_EDIT per edit), timed in the same run, so
   that the drain's time reads as a multiple of its calls' own cost.

Then the drawing is saved and read back with ezdxf: every edited attribute
must hold its cell's last text (none lost), or the run fails.
Not a test: run it by hand after a build.

Last figures, everything pinned to two cores (`taskset -c 0,1`), defaults
(200 edits, burst of 10,000), three runs, none lost: latency median 0.53 s,
99th percentile 0.996-1.000 s; burst 16,812-18,146 edits a second, the
drain 1.4-1.6 times as long as its single calls (2.2-2.5 us each). With
the calls on socket frames alone (the transport before the shared memory
rings) the same machine gave 4,366-5,605 edits a second at 7-17 us a call.
"""
import argparse
import os
import pty
import random
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import ezdxf
import openpyxl
from openpyxl.comments import Comment

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
PROMPT = "Command: "
DRAIN = "_import2"
# The round trips to the spreadsheet of one applied change: the attachment
# (finding the running object, asking for its application interface), the
# active workbook and its name, the active sheet, its worksheet interface and
# its name, the cells, the changed cell and its value, the row's first cell,
# its comment and the comment's text, the header cell, its comment and its
# text.
CALLS_PER_EDIT = 16


def make_files(folder, count):
    doc = ezdxf.new()
    block = doc.blocks.new("TAGS")
    block.add_attdef("A", (0, 0))
    block.add_attdef("B", (0, 1))
    space = doc.modelspace()
    handles = []
    for i in range(count):
        ref = space.add_blockref("TAGS", (i % 100 * 10, i // 100 * 10))
        ref.add_attrib("A", "old", (0, 0))
        ref.add_attrib("B", "old", (0, 1))
        handles.append(ref.dxf.handle)
    drawing = os.path.join(folder, "drawing.dxf")
    doc.saveas(drawing)
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Blocks"
    for column, text in enumerate(["Block name", "A", "B"], 1):
        sheet.cell(1, column, text)
    for row, handle in enumerate(handles, 2):
        sheet.cell(row, 1, "TAGS").comment = Comment(handle, "sbond")
        sheet.cell(row, 2, "old")
        sheet.cell(row, 3, "old")
    workbook = os.path.join(folder, "blocks.xlsx")
    book.save(workbook)
    return drawing, workbook, handles


class Terminal:
    """A program on a pseudo-terminal; what it shows, with the time it came."""

    def __init__(self, argv, env):
        master, slave = pty.openpty()
        self.process = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=slave, env=env, close_fds=True)
        os.close(slave)
        self.master = master
        self.text = ""
        self.lock = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                chunk = b""
            with self.lock:
                if not chunk:
                    self.ended = True
                    self.lock.notify_all()
                    return
                self.text += chunk.decode("utf-8", "replace")
                self.lock.notify_all()

    def type(self, line):
        os.write(self.master, (line + "\r").encode())

    def wait_for(self, what, after, limit=120):
        """The end of the first `what` at or after offset `after`, once shown."""
        deadline = time.monotonic() + limit
        with self.lock:
            while True:
                at = self.text.find(what, after)
                if at >= 0:
                    return at + len(what)
                left = deadline - time.monotonic()
                if left <= 0 or getattr(self, "ended", False):
                    raise RuntimeError(f"no {what!r} after offset {after}:\n{self.text[after:][-2000:]}")
                self.lock.wait(left)

    def length(self):
        with self.lock:
            return len(self.text)


def sbsheet(build, env, *args):
    result = subprocess.run([os.path.join(build, "sbsheet"), *args], env=env, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"sbsheet {' '.join(args)}: {result.stderr}")
    return result.stdout


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--edits", type=int, default=200)
    parser.add_argument("--burst", type=int, default=10000)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "bin"))
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    count = max(args.edits, args.burst)

    with tempfile.TemporaryDirectory(prefix="sb-livelink-bench-") as folder:
        env = dict(os.environ, SHEETBOND_HOME=os.path.join(folder, "home"), TERM="dumb")
        env.pop("SHEETBOND_TRACE", None)
        print(f"making a drawing of {count} references and its workbook ...", flush=True)
        drawing, workbook, handles = make_files(folder, count)

        sbsheet(build, env, "register")
        server = subprocess.Popen([os.path.join(build, "sbsheet"), "serve"], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        host = None
        try:
            for _ in range(200):
                if subprocess.run([os.path.join(build, "sbsheet"), "books"], env=env,
                                  capture_output=True).returncode == 0:
                    break
                time.sleep(0.05)
            book = sbsheet(build, env, "open", workbook).strip()

            host = Terminal([os.path.join(build, "sbcad"), drawing], env)
            seen = host.wait_for(PROMPT, 0)
            host.type("sbond")
            seen = host.wait_for("<Export>: ", seen)
            host.type("Connect")
            seen = host.wait_for(PROMPT, seen)

            # 1. latency
            latencies = []
            rng = random.Random(12)
            for i in range(args.edits):
                time.sleep(rng.random())
                mark = host.length()
                start = time.monotonic()
                sbsheet(build, env, "set", book, "Blocks", f"B{i + 2}", f"edit {i}")
                drained = host.wait_for(DRAIN, mark)
                seen = host.wait_for(PROMPT, drained)
                latencies.append(time.monotonic() - start)
            if latencies:
                print(f"latency over {len(latencies)} edits: median {statistics.median(latencies):.3f} s, "
                      f"99th percentile {percentile(latencies, 99):.3f} s, "
                      f"max {max(latencies):.3f} s (goal: 99th percentile at most 1.1 s)", flush=True)

            # 2. burst
            if args.burst:
                host.type("SAVEAS")
                seen = host.wait_for("Save drawing as", seen)
                put = subprocess.run([os.path.join(build, "livelink_edit_burst"), book, "Blocks", "3", "2",
                                      str(args.burst), "burst "], env=env, capture_output=True, text=True)
                if put.returncode != 0:
                    raise RuntimeError(put.stderr)
                print(f"burst: {args.burst} values put in {float(put.stdout):.3f} s", flush=True)
                mark = host.length()
                released = time.monotonic()
                host.type(os.path.join(folder, "held.dxf"))
                drained = host.wait_for(DRAIN, mark)
                began = time.monotonic()
                seen = host.wait_for(PROMPT, drained, limit=600)
                ended = time.monotonic()
                print(f"burst: {args.burst} queued edits applied by one deferred import in {ended - began:.3f} s: "
                      f"{args.burst / (ended - began):.0f} edits a second (goal: 5,000 or more); "
                      f"{ended - released:.3f} s from the prompt's answer", flush=True)
                calls = CALLS_PER_EDIT * args.burst
                ref = subprocess.run([os.path.join(build, "livelink_edit_burst"), "--calls", book, str(calls)],
                                     env=env, capture_output=True, text=True)
                if ref.returncode != 0:
                    raise RuntimeError(ref.stderr)
                print(f"reference: {calls} single member calls in {float(ref.stdout):.3f} s "
                      f"({float(ref.stdout) / calls * 1e6:.1f} us each); the drain took "
                      f"{(ended - began) / float(ref.stdout):.2f} times as long", flush=True)

            saved = os.path.join(folder, "saved.dxf")
            host.type("SAVEAS")
            seen = host.wait_for("Save drawing as", seen)
            host.type(saved)
            seen = host.wait_for(PROMPT, seen)
            host.type("QUIT")
            host.process.wait(timeout=120)
        finally:
            if host and host.process.poll() is None:
                host.process.kill()
            subprocess.run([os.path.join(build, "sbsheet"), "quit", "--discard"], env=env, capture_output=True)
            try:
                server.wait(timeout=30)
            except subprocess.TimeoutExpired:
                server.kill()

        lost = 0
        doc = ezdxf.readfile(saved)
        by_handle = {ref.dxf.handle: {a.dxf.tag: a.dxf.text for a in ref.attribs}
                     for ref in doc.modelspace().query("INSERT")}
        for i, handle in enumerate(handles):
            want_a = f"edit {i}" if i < args.edits else "old"
            want_b = f"burst {i}" if i < args.burst else "old"
            texts = by_handle.get(handle, {})
            if texts.get("A") != want_a or texts.get("B") != want_b:
                lost += 1
        print(f"drawing read back: {lost} of {count} references differ from their cells", flush=True)
        return 1 if lost else 0


if __name__ == "__main__":
    sys.exit(main())
