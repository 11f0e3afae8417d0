"""What a component inside LibreOffice Calc would gain over the UNO bridge
the sbcalc server speaks: the same calls made over the bridge (from this
script, as the server makes them from its own process) and inside Calc's
process (a Basic macro of the probed workbook, run through the workbook's
script provider), on a Calc without windows of its own, started here on a
profile of its own and ended at the end.

Prints, for XCell.getValue (the smallest call) and for
XSheetAnnotations.insertNew (the export's note, into a workbook held as the
server holds one during a burst: undo locked, controllers locked, an action
lock), the cost of one call both ways.

Run with the system's Python, which has the office's bridge:
    /usr/bin/python3 bench/export/calc_in_process_probe.py [--notes 10000]

Last figures (not pinned, load average 13 to 15, 10,000 notes): getValue
45.8 us over the bridge, 2.5 us inside; insertNew 218 us over the bridge,
122 us inside. So a component inside Calc would save about 95 us of the
export's note (under half of it: the rest is Calc's own work) and about
43 us of every other call.
"""
import argparse
import os
import subprocess
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.table import CellAddress

OFFICE = "/usr/lib/libreoffice/program/soffice.bin"

MACROS = """
Function Values(n As Long) As Long
  Dim cell As Object, i As Long
  cell = ThisComponent.Sheets.getByIndex(0).getCellByPosition(1, 1)
  For i = 1 To n
    cell.getValue()
  Next i
  Values = n
End Function
Function Notes(n As Long) As Long
  Dim all As Object, at As Object, i As Long
  all = ThisComponent.Sheets.getByIndex(0).Annotations
  at = CreateUnoStruct("com.sun.star.table.CellAddress")
  For i = 1 To n
    at.Row = i
    all.insertNew(at, "h" & Hex(i + 99))
  Next i
  Notes = n
End Function
"""


def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p


def start_office(work, pipe):
    """The office and its component context; a fresh profile has the office
    end once and ask to be started again."""
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(3):
        office = subprocess.Popen([OFFICE, "--headless", "--norestore", "--nologo", "--nodefault",
                                   f"-env:UserInstallation=file://{work}/profile", f"--accept=pipe,name={pipe};urp;"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 120
        while office.poll() is None and time.monotonic() < deadline:
            try:
                return office, resolver.resolve(f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
            except Exception:
                time.sleep(0.2)
        if office.poll() is None:
            office.kill()
            office.wait()
            break
    raise RuntimeError("LibreOffice Calc did not start")


def held_book(desktop):
    """A hidden workbook with the probe's macros, held as a burst holds one."""
    book = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (prop("Hidden", True),))
    book.BasicLibraries.createLibrary("Probe").insertByName("Module1", MACROS)
    book.UndoManager.lock()
    book.lockControllers()
    book.addActionLock()
    return book


def inside(book, macro, n):
    """Seconds one run of the macro takes, one bridge call included."""
    script = book.getScriptProvider().getScript(
        f"vnd.sun.star.script:Probe.Module1.{macro}?language=Basic&location=document")
    start = time.perf_counter()
    uno.invoke(script, "invoke", ((uno.Any("long", n),), (), ()))
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--notes", type=int, default=10000)
    parser.add_argument("--calls", type=int, default=200000)
    opts = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        pipe = f"sheetbond-probe-{os.getpid()}"
        office, ctx = start_office(work, pipe)
        try:
            desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
            book = held_book(desktop)
            cell = book.Sheets.getByIndex(0).getCellByPosition(1, 1)
            bridge_calls = min(opts.calls, 5000)
            start = time.perf_counter()
            for _ in range(bridge_calls):
                cell.getValue()
            over = (time.perf_counter() - start) / bridge_calls
            within = inside(book, "Values", opts.calls) / opts.calls
            print(f"XCell.getValue: {over * 1e6:7.1f} us over the bridge, {within * 1e6:7.1f} us inside Calc")
            notes = book.Sheets.getByIndex(0).Annotations
            start = time.perf_counter()
            for r in range(opts.notes):
                notes.insertNew(CellAddress(0, 0, r + 1), "h%X" % (r + 100))
            over = (time.perf_counter() - start) / opts.notes
            other = held_book(desktop)
            within = inside(other, "Notes", opts.notes) / opts.notes
            made = other.Sheets.getByIndex(0).Annotations.Count
            print(f"XSheetAnnotations.insertNew: {over * 1e6:7.1f} us over the bridge, {within * 1e6:7.1f} us inside "
                  f"Calc ({opts.notes} notes each way; {made} made inside)")
            desktop.terminate()
        finally:
            try:
                office.wait(timeout=60)
            except subprocess.TimeoutExpired:
                office.kill()
                office.wait()


if __name__ == "__main__":
    main()
