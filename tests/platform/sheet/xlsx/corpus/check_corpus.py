"""Compares the saved workbooks of the corpus test with their originals.

    check_corpus.py DIR

DIR holds in/ (the originals), unchanged/ (each opened and saved), edited/
(each opened, one cell typed, saved) and edits_done.tsv (file, sheet, cell,
typed text). For each workbook:
  1. parts: every part of the original is in both saves; in the unchanged
     save every part is equal; in the edited one every part is equal but the
     edited sheet, whose other elements and other rows are equal, and the
     lists that grow (shared strings, styles, content types, relationships),
     whose original entries all stay; the calculation chain may be left out,
     the workbook may ask for a full calculation on opening, and formulas'
     results may change (see without_results).
  2. openpyxl: every cell (formulas as their text) reads the same, but the
     edited cell, which reads the typed value; cached results of formulas
     may differ in the edited save only.
  3. LibreOffice (one headless run converting every file, each sheet to
     CSV, calculating every formula anew): every sheet reads the same, but
     the edited cell and formulas; and the results of the edited saves'
     formulas are the ones LibreOffice calculates.
Prints a line per workbook and a summary; exits 1 when anything differs.
"""
import csv
import datetime
import glob
import os
import posixpath
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

import openpyxl
from openpyxl.utils.cell import coordinate_from_string, column_index_from_string
from openpyxl.utils.datetime import to_excel

# Functions whose results LibreOffice computes anew whenever it loads a file.
VOLATILE = ("RAND(", "RANDBETWEEN(", "NOW(", "TODAY(", "OFFSET(", "INDIRECT(")
MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
REL = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"


def normalised(name, data):
    """The one place where the comparison ignores anything. Ignored: the zip
    container itself (entry order, timestamps, compression: parts are taken
    by name, ignoring case as packages do), and in XML parts the order of
    attributes and the spelling of the XML declaration (the canonical form,
    C14N 2.0). Everything else, texts and whitespace included, is compared
    as written; a part that is not XML is compared byte for byte."""
    if not name.lower().endswith((".xml", ".rels", ".vml")):
        return data
    try:
        return ET.canonicalize(data.decode("utf-8"))
    except (ET.ParseError, UnicodeDecodeError):
        return data


def parts(path):
    with zipfile.ZipFile(path) as z:
        return {i.filename.lower(): (i.filename, z.read(i)) for i in z.infolist() if not i.filename.endswith("/")}


def canon(element):
    return ET.canonicalize(ET.tostring(element, encoding="unicode"))


def sheet_part(package, sheet_name):
    """The part of the named worksheet."""
    book = ET.fromstring(package["xl/workbook.xml"][1])
    rels = ET.fromstring(package["xl/_rels/workbook.xml.rels"][1])
    targets = {r.get("Id"): r.get("Target") for r in rels}
    for s in book.iter(MAIN + "sheet"):
        if s.get("name") == sheet_name:
            target = targets[s.get(REL + "id")]
            return (target[1:] if target.startswith("/") else posixpath.normpath("xl/" + target)).lower()
    return None


def children_kept(before, after):
    """The original's child elements all still there, in their order, first."""
    a, b = [canon(c) for c in before], [canon(c) for c in after]
    return b[:len(a)] == a


def without_results(root):
    """A sheet with its formulas' results left out: an edit calculates them
    anew (they are checked as values, not as parts)."""
    for c in root.iter(MAIN + "c"):
        if c.find(MAIN + "f") is not None:
            for v in c.findall(MAIN + "v"):
                c.remove(v)
            c.attrib.pop("t", None)
    return root


def without_full_calculation(root):
    """A workbook part without the request to calculate every formula on
    opening, which a save after an edit makes."""
    for calc in root.findall(MAIN + "calcPr"):
        calc.attrib.pop("fullCalcOnLoad", None)
        if not calc.attrib:
            root.remove(calc)
    return root


def compare_edited_sheet(before, after, row):
    old, new = without_results(ET.fromstring(before)), without_results(ET.fromstring(after))
    others = lambda root: [canon(c) for c in root if c.tag not in (MAIN + "sheetData", MAIN + "dimension")]
    if others(old) != others(new):
        return "elements besides the cells differ"
    rows = lambda root: {r.get("r"): canon(r) for r in root.find(MAIN + "sheetData")}
    a, b = rows(old), rows(new)
    changed = sorted(k for k in set(a) | set(b) if a.get(k) != b.get(k) and k != str(row))
    return "rows %s differ" % changed[:5] if changed else None


def compare_parts(original, saved, edit):
    """Differences of a save from its original, as a list of texts."""
    faults = []
    edited_part = sheet_part(original, edit[1]) if edit else None
    for key, (name, data) in original.items():
        if key not in saved:
            if not (edit and key.endswith("calcchain.xml")):
                faults.append("%s is missing" % name)
            continue
        new = saved[key][1]
        if normalised(name, data) == normalised(name, new):
            continue
        if not edit:
            faults.append("%s differs" % name)
        elif key == edited_part:
            row = coordinate_from_string(edit[2])[1]
            why = compare_edited_sheet(data, new, row)
            if why:
                faults.append("%s: %s" % (name, why))
        elif key == "xl/workbook.xml":
            if canon(without_full_calculation(ET.fromstring(data))) != canon(without_full_calculation(ET.fromstring(new))):
                faults.append("%s differs" % name)
        elif key.endswith(("sharedstrings.xml", "styles.xml", "[content_types].xml", ".rels")):
            old_root, new_root = ET.fromstring(data), ET.fromstring(new)
            lists = [old_root] if not key.endswith("styles.xml") else list(old_root)
            for old_list in lists:
                new_list = new_root if old_list is old_root else new_root.find(old_list.tag)
                kept = list(old_list)
                if key.endswith((".rels", "[content_types].xml")):
                    kept = [c for c in kept if "calcChain" not in ET.tostring(c, encoding="unicode")]
                    ok = set(map(canon, kept)) <= set(map(canon, new_list))
                else:
                    ok = new_list is not None and children_kept(kept, new_list)
                if not ok:
                    faults.append("%s lost entries of %s" % (name, old_list.tag.split("}")[-1]))
        else:
            faults.append("%s differs" % name)
    return faults


def cell_values(path, data_only):
    wb = openpyxl.load_workbook(path, data_only=data_only)
    values = {}
    for ws in wb.worksheets:
        for row in ws.iter_rows():
            for c in row:
                if c.value is not None:
                    values[(ws.title, c.coordinate)] = c.value
    return values


def same_typed(value, text):
    if isinstance(value, datetime.datetime):
        value = to_excel(value)  # a number typed into a date cell reads as a date
    try:
        return float(value) == float(text)
    except (TypeError, ValueError):
        return str(value) == text


def compare_values(original, saved, edit):
    faults = []
    formulas = cell_values(original, False)
    for data_only in (False, True):
        a, b = cell_values(original, data_only), cell_values(saved, data_only)
        for key in sorted(set(a) | set(b), key=str):
            if edit and key == (edit[1], edit[2]):
                if not same_typed(b.get(key), edit[3]):
                    faults.append("the edited cell %s!%s reads %r" % (key[0], key[1], b.get(key)))
                continue
            if edit and data_only and isinstance(formulas.get(key), str) and formulas[key].startswith("="):
                continue  # a formula's result may follow the edit
            if a.get(key) != b.get(key):
                faults.append("%s!%s: %r became %r" % (key[0], key[1], a.get(key), b.get(key)))
    return faults[:5]


def libreoffice_csv(files, work):
    """Every file's sheets as CSV texts, by (file, sheet file suffix): one run."""
    staged, out = os.path.join(work, "lo_in"), os.path.join(work, "lo_out")
    os.makedirs(staged)
    # LibreOffice calculates every formula of the files anew, so that its
    # results check the ones the edited saves carry.
    os.makedirs(os.path.join(work, "profile", "user"))
    with open(os.path.join(work, "profile", "user", "registrymodifications.xcu"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?><oor:items xmlns:oor="http://openoffice.org/2001/registry" '
                'xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">'
                '<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" '
                'oor:op="fuse"><value>0</value></prop></item></oor:items>')
    for tag, path in files:
        shutil.copy(path, os.path.join(staged, tag + "__" + os.path.basename(path)))
    subprocess.run(["soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + os.path.join(work, "profile"),
                    "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
                    "--outdir", out] + sorted(glob.glob(os.path.join(staged, "*"))),
                   check=True, timeout=400, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    sheets = {}
    for csv_file in glob.glob(os.path.join(out, "*.csv")):
        base = os.path.basename(csv_file)
        with open(csv_file, newline="", encoding="utf-8", errors="replace") as f:
            sheets[base] = list(csv.reader(f))
    return sheets


def compare_csv(sheets, name, tag, edit, formulas):
    stem = os.path.splitext(name)[0]
    faults = []
    mine = {k[len("orig__" + stem):]: v for k, v in sheets.items() if k.startswith("orig__" + stem + "-")}
    theirs = {k[len(tag + "__" + stem):]: v for k, v in sheets.items() if k.startswith(tag + "__" + stem + "-")}
    if not mine:
        return ["LibreOffice converted no sheet of the original"]
    if set(mine) != set(theirs):
        return ["LibreOffice sees the sheets %s, not %s" % (sorted(theirs), sorted(mine))]
    for suffix, rows in mine.items():
        other = theirs[suffix]
        for r in range(max(len(rows), len(other))):
            a = rows[r] if r < len(rows) else []
            b = other[r] if r < len(other) else []
            for c in range(max(len(a), len(b))):
                x = a[c] if c < len(a) else ""
                y = b[c] if c < len(b) else ""
                if x == y:
                    continue
                coordinate = openpyxl.utils.get_column_letter(c + 1) + str(r + 1)
                sheet = suffix[1:-4]
                if edit and sheet == edit[1] and coordinate == edit[2]:
                    continue
                formula = formulas.get((sheet, coordinate))
                if formula and (edit or any(f in formula.upper() for f in VOLATILE)):
                    continue  # follows the edit, or is computed anew on every load
                faults.append("%s%s: %r became %r" % (suffix, coordinate, x, y))
    return faults[:5]


def lo_number(text):
    """A number as LibreOffice shows it in CSV ("12", "4000%", "1.5E+03")."""
    text = text.replace(",", "")
    return float(text[:-1]) / 100 if text.endswith("%") else float(text)


def compare_results(sheets, name, original, saved_path):
    """The results this spreadsheet calculated in an edited save (those that
    differ from the original's) as LibreOffice calculates them."""
    stem = os.path.splitext(name)[0]
    faults, checked = [], 0
    formulas = cell_values(saved_path, False)
    ours = cell_values(saved_path, True)
    before = cell_values(original, True)
    for (sheet, coordinate), formula in formulas.items():
        if not (isinstance(formula, str) and formula.startswith("=")) or any(f in formula.upper() for f in VOLATILE):
            continue
        if ours.get((sheet, coordinate)) == before.get((sheet, coordinate)):
            continue
        rows = sheets.get("edited__%s-%s.csv" % (stem, sheet))
        if rows is None:
            continue
        column, row = coordinate_from_string(coordinate)
        c = column_index_from_string(column) - 1
        theirs = rows[row - 1][c] if row - 1 < len(rows) and c < len(rows[row - 1]) else ""
        mine = ours.get((sheet, coordinate))
        if isinstance(mine, datetime.datetime):
            mine = mine.strftime("%m/%d/%Y")  # as LibreOffice shows a date
        checked += 1
        try:
            same = abs(lo_number(theirs) - float(mine)) <= 1e-9 * max(1.0, abs(float(mine)))
        except (TypeError, ValueError):
            same = str(mine if mine is not None else "") == theirs or (isinstance(mine, bool) and str(mine).upper() == theirs)
        if not same:
            faults.append("%s!%s (%s) holds %r, LibreOffice calculates %r" % (sheet, coordinate, formula, mine, theirs))
    return faults[:5], checked


def main(folder):
    edits = {}
    with open(os.path.join(folder, "edits_done.tsv"), encoding="utf-8") as f:
        for line in f:
            name, sheet, cell, text = line.rstrip("\n").split("\t")
            edits[name] = (name, sheet, cell, text)
    names = sorted(os.path.basename(p) for p in glob.glob(os.path.join(folder, "unchanged", "*")))
    files = []
    for name in names:
        files += [("orig", os.path.join(folder, "in", name)), ("unchanged", os.path.join(folder, "unchanged", name)),
                  ("edited", os.path.join(folder, "edited", name))]
    work = tempfile.mkdtemp()
    sheets = libreoffice_csv(files, work)
    failed = 0
    total_parts = kept_parts = 0
    openpyxl_equal = lo_equal = 0
    chains_left_out = results_checked = 0
    unreadable = []  # originals openpyxl itself cannot read
    for name in names:
        original = os.path.join(folder, "in", name)
        faults = []
        before = parts(original)
        try:
            formulas = {k: v for k, v in cell_values(original, False).items() if isinstance(v, str) and v.startswith("=")}
            readable = True
        except Exception as e:  # noqa: BLE001 - a file openpyxl cannot read is compared without it
            formulas, readable = {}, False
            unreadable.append("%s (%s)" % (name, type(e).__name__))
        for tag in ("unchanged", "edited"):
            saved_path = os.path.join(folder, tag, name)
            edit = edits[name] if tag == "edited" else None
            saved = parts(saved_path)
            total_parts += len(before)
            kept_parts += sum(1 for k in before if k in saved)
            chains_left_out += sum(1 for k in before if k not in saved and k.endswith("calcchain.xml"))
            part_faults = compare_parts(before, saved, edit)
            value_faults = compare_values(original, saved_path, edit) if readable else []
            csv_faults = compare_csv(sheets, name, tag, edit, formulas)
            openpyxl_equal += readable and not value_faults
            lo_equal += not csv_faults
            result_faults = []
            if edit and readable:
                result_faults, checked = compare_results(sheets, name, original, saved_path)
                results_checked += checked
            faults += ["%s: %s" % (tag, f) for f in part_faults + value_faults + csv_faults + result_faults]
        failed += bool(faults)
        print("%-48s %s" % (name, "ok" if not faults else "FAILED"))
        for f in faults:
            print("    " + f)
    shutil.rmtree(work, ignore_errors=True)
    print("corpus: %d workbooks, %d failed; parts kept %d of %d (%d calculation chains left out after an edit); values equal after open+save and open+edit+save: "
          "openpyxl %d of %d, LibreOffice %d of %d" % (len(names), failed, kept_parts, total_parts, chains_left_out, openpyxl_equal,
                                                      2 * (len(names) - len(unreadable)), lo_equal, 2 * len(names)))
    print("results calculated by the edited saves and checked against LibreOffice's calculation: %d" % results_checked)
    if unreadable:
        print("originals openpyxl cannot read: " + ", ".join(unreadable))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
