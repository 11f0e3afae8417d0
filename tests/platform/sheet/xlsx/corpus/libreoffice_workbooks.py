"""Saves the corpus's own workbooks again with LibreOffice, as another
program's files: LibreOffice writes its own parts, styles, comment drawings.

    libreoffice_workbooks.py FOLDER

Each .xlsx and .xlsm in FOLDER made by make_corpus.py is converted (one
headless run, a profile of its own) into FOLDER/libreoffice__NAME.xlsx, and
the cell edits.tsv names for it is named for the copy too.
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile


def main(folder):
    sources = sorted(p for p in glob.glob(os.path.join(folder, "*.xls[xm]")) if "__" not in os.path.basename(p))
    work = tempfile.mkdtemp()
    try:
        subprocess.run(["soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + os.path.join(work, "profile"),
                        "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", os.path.join(work, "out")] + sources,
                       check=True, timeout=300, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for path in glob.glob(os.path.join(work, "out", "*.xlsx")):
            shutil.copy(path, os.path.join(folder, "libreoffice__" + os.path.basename(path)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    edits = os.path.join(folder, "edits.tsv")
    with open(edits) as f:
        lines = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    with open(edits, "a") as f:
        for name, sheet, cell, text in lines:
            copy = "libreoffice__" + os.path.splitext(name)[0] + ".xlsx"
            if "__" not in name and os.path.exists(os.path.join(folder, copy)):
                f.write("%s\t%s\t%s\t%s\n" % (copy, sheet, cell, text))


if __name__ == "__main__":
    main(sys.argv[1])
