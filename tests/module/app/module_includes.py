"""The module's rooms: every #include of src/ names a header of the module
itself or of a platform piece the module may use (the framework, COM,
Windows, base), and only src/app/host reaches the CAD host's own headers.
A quoted include that could name two headers (the module's and a
platform's) is refused too, so that a reader always knows which one it is.
And the folders agree with their link graph: a folder includes the module
headers of its own and of the folders it declares in src/CMakeLists.txt
(sb_module_folder(FOLDER USES sbond_OTHER ...); sbond_host_api is
app/host), and those declarations never run in a circle.
Prints each breach with its file and line; exits 1 when there is any.

    module_includes.py SOURCE_DIR
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# The platform's include folders the module may use, by room.
ALLOWED = {
    "framework": ["platform/ui/include", "platform/ui/host/include"],
    "COM": ["platform/com/include"],
    "Windows": ["platform/win/include"],
    "base": ["platform/base/include"],
}
HOST = ["platform/cad/host/include", "platform/cad/db/include", "platform/cad/dxf/include"]
HOST_DOOR = "src/app/host"  # the one folder that speaks to the host
# Outside libraries the module is built with (angle brackets, not the
# standard library's): ICU's collation and case folding.
OUTSIDE = ("unicode/",)


FOLDER_CALL = re.compile(r"sb_module_folder\(\s*(\w+)\s+USES\s+([^)]*)\)")
HOST_API = "sbond_host_api"


def declared_uses(root):
    """folder -> the module rooms it declares ("app/host" for the host door)."""
    with open(os.path.join(root, "src", "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    uses = {}
    for folder, names in FOLDER_CALL.findall(text):
        rooms = set()
        for name in names.split():
            if name == HOST_API:
                rooms.add(HOST_DOOR[len("src/"):])
            elif name.startswith("sbond_"):
                rooms.add(name[len("sbond_"):])
        uses[folder] = rooms
    return uses


def room_of(path):
    """The module room of a path under src/: app/host, or its first folder."""
    parts = path.split("/")
    if parts[:2] == ["app", "host"]:
        return "app/host"
    return parts[0] if len(parts) > 1 else None


def circles(uses):
    """Breaches for each folder that reaches itself through its uses."""
    def reaches(start, seen):
        for used in uses.get(start, ()):
            if used not in seen:
                seen.add(used)
                reaches(used, seen)
        return seen
    for folder in sorted(uses):
        if folder in reaches(folder, set()):
            yield f"src/CMakeLists.txt: {folder} uses itself through the folders it uses"


def where(root, folders, name):
    return [f for f in folders if os.path.isfile(os.path.join(root, f, name))]


def breaches(root):
    allowed = [f for room in ALLOWED.values() for f in room]
    uses = declared_uses(root)
    yield from circles(uses)
    for folder, _, files in os.walk(os.path.join(root, "src")):
        for file in sorted(files):
            if not file.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, file)
            rel = os.path.relpath(path, root)
            here = room_of(os.path.relpath(path, os.path.join(root, "src")))
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, name = m.groups()
                    at = f"{rel}:{number}: {kind}{name}{'>' if kind == '<' else kind}"
                    if kind == "<":
                        if "/" in name and not name.startswith(OUTSIDE):
                            yield f"{at}: an outside header the module is not built with"
                        continue
                    own = os.path.isfile(os.path.join(root, "src", name))
                    platform = where(root, allowed, name)
                    host = where(root, HOST, name)
                    if own and (platform or host):
                        yield f"{at}: names both the module's header and {(platform + host)[0]}'s"
                    elif own:
                        there = room_of(name)
                        if here == "app/host" or there in (here, None):
                            continue
                        if here not in uses:
                            yield f"{at}: {here} is no folder of src/CMakeLists.txt"
                        elif there not in uses[here]:
                            yield f"{at}: {here} does not declare {there} among the folders it uses"
                    elif platform:
                        continue
                    elif host:
                        if not os.path.dirname(rel) == HOST_DOOR:
                            yield f"{at}: the host's own header, reached only through app/host/host_api.h"
                    else:
                        yield f"{at}: a header of no room the module may use"


def main():
    found = list(breaches(sys.argv[1]))
    for b in found:
        print(b)
    if not found:
        print("every include of src/ is of a room the module may use")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
