"""Loads and saves a drawing with ezdxf and reports what it took, for the
benchmark's comparison: "load_s save_s peak_kb" on one line.

usage: ezdxf_load_save.py IN.dxf OUT.dxf
"""
import resource
import sys
import time

import ezdxf


def main():
    start = time.perf_counter()
    doc = ezdxf.readfile(sys.argv[1])
    loaded = time.perf_counter()
    doc.saveas(sys.argv[2])
    saved = time.perf_counter()
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(f"{loaded - start:.3f} {saved - loaded:.3f} {peak}")


if __name__ == "__main__":
    main()
