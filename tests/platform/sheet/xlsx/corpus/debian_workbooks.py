"""Copies the workbooks Debian's packages ship into a folder.

    debian_workbooks.py CACHE OUTDIR

The packages are fetched once with apt-get download into CACHE (not
installed: only their example files are wanted) and their .xlsx, .xlsm and
.xls files copied to OUTDIR as PACKAGE__NAME, and the cells to edit in some
added to OUTDIR/edits.tsv. Spreadsheet programs nobody here wrote saved these
files.
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

PACKAGES = ["r-cran-readxl", "r-cran-openxlsx"]
# The cells the test edits where the first cell would reach no formula: a
# date that a shared formula counts down from, row after row.
EDITS = {"r-cran-openxlsx__readTest.xlsx": ("Sheet 3", "C7", "41000")}
EXTENSIONS = (".xlsx", ".xlsm", ".xls")


def fetch(cache, package):
    found = glob.glob(os.path.join(cache, package + "_*.deb"))
    if found:
        return found[0]
    done = subprocess.run(["apt-get", "download", "-q", package], cwd=cache, timeout=300, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("apt-get download %s failed:\n%s" % (package, done.stderr))
    return glob.glob(os.path.join(cache, package + "_*.deb"))[0]


def main(cache, out):
    os.makedirs(cache, exist_ok=True)
    os.makedirs(out, exist_ok=True)
    for package in PACKAGES:
        deb = fetch(cache, package)
        with tempfile.TemporaryDirectory() as tree:
            subprocess.run(["dpkg-deb", "-x", deb, tree], check=True, timeout=120)
            for root, _, files in os.walk(tree):
                for name in sorted(files):
                    if name.lower().endswith(EXTENSIONS):
                        shutil.copy(os.path.join(root, name), os.path.join(out, package + "__" + name))
    with open(os.path.join(out, "edits.tsv"), "a") as f:
        for name, (sheet, cell, text) in sorted(EDITS.items()):
            if os.path.exists(os.path.join(out, name)):
                f.write("%s\t%s\t%s\t%s\n" % (name, sheet, cell, text))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
