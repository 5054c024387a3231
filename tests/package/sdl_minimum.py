#!/usr/bin/env python3
"""The oldest SDL 2 that has every SDL function the window driver calls, from the "since"
notes of SDL's own headers, checked against the version debian/control's Depends names.

Usage: sdl_minimum.py SDL_DRIVER_DIR SDL_INCLUDE_DIR CONTROL

SDL_DRIVER_DIR is src/platform/sdl: its sdl_library.cpp's TANVEK_SDL_FUNCTIONS list names every
SDL function the driver calls (it opens SDL at run time, so no linker and no dpkg-shlibdeps sees
them), and its sources name the hints it sets. Fails when a function has no "since" note in the
headers, or when the control file's "libsdl2-2.0-0 (>= V)" is not the newest version of the
functions and of the hints that have a note.
"""

import glob
import os
import re
import sys


def version_key(text):
    return tuple(int(part) for part in text.split("."))


def called_functions(source):
    with open(source, encoding="utf-8") as f:
        text = f.read()
    match = re.search(r"#define TANVEK_SDL_FUNCTIONS\(X\)((?:[^\n]*\\\n)*[^\n]*)", text)
    if not match:
        raise SystemExit("sdl_minimum.py: %s has no TANVEK_SDL_FUNCTIONS list" % source)
    return sorted(set(re.findall(r"X\((SDL_\w+)\)", match.group(1))))


def used_hints(driver_dir):
    names = set()
    for source in glob.glob(os.path.join(driver_dir, "*.cpp")):
        with open(source, encoding="utf-8") as f:
            names.update(re.findall(r"\bSDL_HINT_\w+", f.read()))
    return sorted(names)


def hint_versions(include_dir):
    """Each hint whose doc comment gives the version it came in."""
    with open(os.path.join(include_dir, "SDL_hints.h"), encoding="utf-8", errors="replace") as f:
        text = f.read()
    versions = {}
    for comment, name in re.findall(r"/\*\*((?:(?!\*/).)*?)\*/\s*#define\s+(SDL_HINT_\w+)", text, re.S):
        found = re.search(r"available since SDL (\d+\.\d+\.\d+)", comment)
        if found:
            versions[name] = found.group(1)
    return versions


def since_versions(include_dir):
    """Each function the headers declare, with the version its doc comment gives."""
    versions = {}
    for header in glob.glob(os.path.join(include_dir, "SDL*.h")):
        with open(header, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for comment, name in re.findall(
            r"/\*\*((?:(?!\*/).)*?)\*/\s*extern\s+DECLSPEC[^;(]*?\b(SDL_\w+)\s*\(", text, re.S
        ):
            found = re.search(r"available since SDL (\d+\.\d+\.\d+)", comment)
            if found:
                versions[name] = found.group(1)
    return versions


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    driver_dir, include_dir, control = argv[1:]
    functions = called_functions(os.path.join(driver_dir, "sdl_library.cpp"))
    versions = since_versions(include_dir)
    missing = [name for name in functions if name not in versions]
    if missing:
        print("FAIL: no version found in the SDL headers for " + ", ".join(missing))
        return 1
    hints = hint_versions(include_dir)
    for name in used_hints(driver_dir):
        if name in hints:
            functions.append(name)
            versions[name] = hints[name]
    newest = max(functions, key=lambda name: version_key(versions[name]))
    needed = versions[newest]
    with open(control, encoding="utf-8") as f:
        named = re.findall(r"libsdl2-2\.0-0 \(>= ([0-9.]+)\)", f.read())
    print("%d SDL functions and hints; the newest is %s, since SDL %s" % (len(functions), newest, needed))
    if named != [needed]:
        print("FAIL: debian/control names libsdl2-2.0-0 %s, the functions need (>= %s)"
              % (", ".join("(>= %s)" % v for v in named) or "without a version", needed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
