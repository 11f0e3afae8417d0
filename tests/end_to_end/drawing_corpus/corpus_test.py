"""Drawings nobody here wrote: every DXF file of Debian's CAD packages through
the host as a person uses it.

usage: corpus_test.py --build BUILD_DIR [--jobs N] [--keep] [--fetch-only]

The packages are fetched with "apt-get download" into BUILD_DIR/corpus and
kept there; the test is skipped (exit status 77) only when the archive cannot
be reached and nothing is cached. For each drawing:

  1. ezdxf reads the original (normally, else in its recover mode);
  2. "sbcad -b" opens a copy and QSAVEs it: the file must come back byte for
     byte;
  3. in the same run a new layer is made (and an attribute's text changed
     where model space has a reference with attributes and the file states
     handles) and the drawing is saved under another name;
  4. ezdxf reads that file in the same mode as the original, with no more
     audit errors, and sees the new layer and text.

A drawing ezdxf reads must open; one it only recovers may be refused, with
the line named. The counts and the first misses of each kind are printed;
the status is 1 when any drawing misses.
"""
import argparse
import concurrent.futures
import multiprocessing
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "platform" / "cad" / "dxf" / "fixtures"))
import ezdxf_verdicts  # noqa: E402

PACKAGES = ["librecad-data", "freecad-common", "openscad-testing-data"]
LAYER = "CORPUS_EDIT"
TEXT = "corpus edit"
SKIP = 77
# What apt-get says when it cannot reach the archive.
UNREACHABLE = re.compile(r"Failed to fetch|Temporary failure resolving|Could not (connect|resolve)|"
                         r"Unable to connect|Network is unreachable|Connection (refused|timed out)")


def fetch(cache):
    """The extracted packages, fetched into the cache when missing; None to skip."""
    debs = cache / "debs"
    debs.mkdir(parents=True, exist_ok=True)
    for package in PACKAGES:
        if not list(debs.glob(f"{package}_*.deb")):
            r = subprocess.run(["apt-get", "download", package], cwd=debs, capture_output=True, text=True)
            if r.returncode != 0 or not list(debs.glob(f"{package}_*.deb")):
                if UNREACHABLE.search(r.stdout + r.stderr):
                    print(f"SKIPPED: the Debian archive cannot be reached (apt-get download {package}):\n"
                          f"{r.stderr.strip()}")
                    return None
                sys.exit(f"apt-get download {package} failed:\n{r.stdout}{r.stderr}")
    root = cache / "files"
    for deb in sorted(debs.glob("*.deb")):
        target = root / deb.name
        if not (target / ".extracted").exists():
            shutil.rmtree(target, ignore_errors=True)
            target.mkdir(parents=True)
            subprocess.run(["dpkg-deb", "-x", str(deb), str(target)], check=True)
            (target / ".extracted").touch()
    return root


def read_original(path):
    """(mode, errors, an attribute to edit or None) as ezdxf reads the original."""
    mode, doc, errors = ezdxf_verdicts.quiet_read(path)
    target = None
    if doc is not None:
        text = Path(path).read_bytes()
        for ref in doc.modelspace().query("INSERT"):
            handle = ref.dxf.handle
            # The handles of a file that states none are ezdxf's own.
            if ref.attribs and re.search(rb"\n *5\r?\n" + handle.encode() + rb"\r?\n", text, re.I):
                target = (handle, ref.attribs[0].dxf.tag)
                break
    return mode, errors, target


def read_edited(path):
    mode, doc, errors = ezdxf_verdicts.quiet_read(path)
    if doc is None:
        return mode, errors, False, False
    layer = LAYER in [l.dxf.name for l in doc.layers]
    texts = {a.dxf.text for r in doc.modelspace().query("INSERT") for a in r.attribs}
    return mode, errors, layer, TEXT in texts


def run_host(sbcad, home, work, original, target):
    """Opens a copy of the drawing, QSAVEs it, edits it and saves the edit."""
    work.mkdir(parents=True)
    copy = work / original.name
    shutil.copyfile(original, copy)
    edited = work / "edited.dxf"
    lines = ["QSAVE", "-LAYER", "New", LAYER, ""]
    if target:
        lines += ["-ATTEDIT", target[0], target[1], TEXT, ""]
    lines += ["SAVEAS", str(edited)]
    script = work / "run.scr"
    script.write_text("\n".join(lines) + "\n", encoding="utf-8")
    env = dict(os.environ, SHEETBOND_HOME=str(home), SHEETBOND_BATCH="1")
    r = subprocess.run([str(sbcad), "--no-startup", "-b", str(script), str(copy)], env=env,
                       capture_output=True, text=True, errors="replace", timeout=120)
    backup = work / (copy.stem + ".bak")
    opened = backup.exists()  # QSAVE keeps the file it replaced
    identical = opened and copy.read_bytes() == original.read_bytes()
    refusal = "" if opened else (r.stderr.strip().splitlines() or ["(no message)"])[0]
    for done in (copy, backup):  # only the edited drawing is looked at again
        done.unlink(missing_ok=True)
    return opened, identical, edited if edited.exists() else None, refusal


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, type=Path)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--keep", action="store_true", help="keep the saved drawings")
    parser.add_argument("--fetch-only", action="store_true",
                        help="only fetch the packages (for the other tests that read their drawings)")
    args = parser.parse_args()
    cache = args.build / "corpus"
    root = fetch(cache)
    if root is None:
        return SKIP
    if args.fetch_only:
        return 0
    files = sorted(p for p in root.rglob("*") if p.suffix.lower() == ".dxf" and p.is_file())
    # The saves sync every file to the disk: in memory, where there is a
    # file system there, that costs nothing.
    shm = Path("/dev/shm")
    runs = Path(tempfile.mkdtemp(prefix="sb-corpus-", dir=shm if os.access(shm, os.W_OK) else cache))
    try:
        originals, hosted, edited = check(files, runs, args)
    finally:
        if args.keep:
            print(f"the edited drawings are in {runs}")
        else:
            shutil.rmtree(runs, ignore_errors=True)
    return report(files, root, originals, hosted, edited)


def check(files, runs, args):
    """ezdxf's view of each original, the host's run on it, ezdxf's view of each edit."""
    home = runs / "home"
    home.mkdir(mode=0o700, parents=True)  # the per-user root must be private
    with multiprocessing.Pool(args.jobs) as pool:
        originals = pool.map(read_original, [str(f) for f in files], chunksize=8)
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as host:
            hosted = list(host.map(lambda k: run_host(args.build / "bin" / "sbcad", home, runs / str(k), files[k],
                                                      originals[k][2]), range(len(files))))
        edited = pool.map(read_edited, [str(h[2]) for h in hosted if h[2]], chunksize=8)
    return originals, hosted, edited


def report(files, root, originals, hosted, edited):
    edited_by_file = iter(edited)
    opened = identical = checked = 0
    misses = {"not opened": [], "not identical": [], "edit not read back": [], "refused without its line": []}
    for k, f in enumerate(files):
        name = f.relative_to(root)
        mode, errors, target = originals[k]
        was_opened, same, saved, refusal = hosted[k]
        after = next(edited_by_file) if saved else None
        if not was_opened:
            if mode == "read":
                misses["not opened"].append(f"{name}: {refusal}")
            elif not re.search(r"line \d+: expected", refusal):
                misses["refused without its line"].append(f"{name}: {refusal}")
            else:
                print(f"refused as it should be: {name}: {refusal}")
            continue
        opened += 1
        if same:
            identical += 1
        else:
            misses["not identical"].append(str(name))
        if mode == "fail":
            continue  # ezdxf cannot read the original: nothing to compare the edit with
        ok = after is not None
        if ok:
            a_mode, a_errors, layer, text = after
            ok = a_mode == mode and a_errors <= errors and layer and (text or not target)
            why = f"ezdxf {a_mode} with {a_errors} errors (original: {mode}, {errors}); layer {layer}, text {text}"
        else:
            why = "no edited drawing was saved"
        if ok:
            checked += 1
        else:
            misses["edit not read back"].append(f"{name}: {why}")

    readable = sum(1 for o in originals if o[0] == "read")
    print(f"{len(files)} drawings ({readable} read by ezdxf, "
          f"{sum(1 for o in originals if o[0] == 'recover')} only in its recover mode): "
          f"{opened} opened, {identical} identical after QSAVE, "
          f"{checked} edited and read back by ezdxf")
    failed = False
    for kind, names in misses.items():
        if names:
            failed = True
            print(f"{len(names)} {kind}, the first:")
            for n in names[:10]:
                print("  " + n)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
