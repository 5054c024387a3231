#!/usr/bin/env python3
"""The package's dependency on SDL, as dpkg-shlibdeps computes it, covers every hint the window
driver sets.

Usage: sdl_minimum.py NM DRIVER SDL_LIBRARY SDL_INCLUDE_DIR DRIVER_DIR CONTROL

DRIVER is the window driver's library (the only part of the game that calls SDL) or the game
linked with it. It links SDL_LIBRARY, so dpkg-shlibdeps names in the package's Depends the oldest
SDL that has every function it calls, by the symbols file of the Debian package that holds
SDL_LIBRARY. The hints the driver sets
(SDL_HINT_... in DRIVER_DIR's sources) are strings that no linker sees: an older SDL ignores one
it does not know. Fails when the symbols file does not know a function the driver calls, when a
hint came in a newer SDL than the computed dependency (its "available since" note in
SDL_INCLUDE_DIR's SDL_hints.h), or when CONTROL still names SDL or Xlib by hand beside
${shlibs:Depends}. Exits 77 where dpkg is missing.
"""

import glob
import os
import re
import shutil
import subprocess
import sys


def version_key(text):
    return tuple(int(part) for part in re.findall(r"\d+", text))


def called_functions(nm, library):
    out = subprocess.run([nm, "-u", library], check=True, capture_output=True, text=True).stdout
    return sorted({line.split()[-1] for line in out.splitlines()
                   if line.split() and re.fullmatch(r"SDL_\w+", line.split()[-1])})


def symbols_file(library):
    """The symbols file of the Debian package that holds library."""
    real = os.path.realpath(library)
    owner = subprocess.run(["dpkg", "-S", real], capture_output=True, text=True)
    if owner.returncode != 0:
        raise SystemExit("FAIL: no Debian package holds %s (%s)" % (real, owner.stderr.strip()))
    package = owner.stdout.split(": ")[0].split(", ")[0]
    path = subprocess.run(["dpkg-query", "--control-path", package, "symbols"],
                          capture_output=True, text=True).stdout.strip()
    if not path:
        raise SystemExit("FAIL: %s (which holds %s) has no symbols file" % (package, real))
    return package, path


def symbol_versions(path):
    versions = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            found = re.match(r"^ (\w+)@Base (\S+)", line)
            if found:
                versions[found.group(1)] = found.group(2)
    return versions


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


def main(argv):
    if len(argv) != 7:
        sys.stderr.write(__doc__)
        return 2
    nm, driver, sdl, include_dir, driver_dir, control = argv[1:]
    if shutil.which("dpkg") is None or shutil.which("dpkg-query") is None:
        print("dpkg is missing: not checked")
        return 77
    status = 0
    with open(control, encoding="utf-8") as f:
        by_hand = re.findall(r"^Depends:.*\b(libsdl2-2\.0-0|libx11-6)\b", f.read(), re.M)
    if by_hand:
        print("FAIL: %s names %s by hand; ${shlibs:Depends} computes it"
              % (control, ", ".join(by_hand)))
        status = 1
    functions = called_functions(nm, driver)
    if not functions:
        print("FAIL: %s calls no SDL function, so this proves nothing" % driver)
        return 1
    package, path = symbols_file(sdl)
    versions = symbol_versions(path)
    unknown = [name for name in functions if name not in versions]
    if unknown:
        print("FAIL: %s does not version %s" % (path, ", ".join(unknown)))
        return 1
    newest = max(functions, key=lambda name: version_key(versions[name]))
    computed = versions[newest]
    print("%d SDL functions; the package depends on %s (>= %s), for %s"
          % (len(functions), package.split(":")[0], computed, newest))
    since = hint_versions(include_dir)
    for hint in used_hints(driver_dir):
        if hint in since and version_key(since[hint]) > version_key(computed):
            print("FAIL: %s came in SDL %s, after the computed (>= %s)" % (hint, since[hint], computed))
            status = 1
        else:
            print("%s: since SDL %s" % (hint, since.get(hint, "(no note)")))
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
