# shellcheck shell=bash
# Checks of the Debian package as an upload and as installed, for package_test.sh (which sources
# this file after window_lib.sh, for fail and the work folder).

# The source package as an upload wants it: the newest Standards-Version this lintian knows,
# the build's direct needs in Build-Depends, an SDL computed for Depends that knows the hints the
# driver sets (sdl_minimum.py on the build folder's game, $REFERENCE), upstream
# metadata, autopkgtests, no lintian overrides, and the build's headless tests run (its log $1).
ship_check_upload() {
  local build_log=$1 newest standards
  newest=$(python3 -c 'import json, sys
print(json.load(open(sys.argv[1]))["releases"][0]["version"])' \
    /usr/share/lintian/data/debian-policy/releases.json) ||
    fail "cannot read the Standards-Version releases lintian knows"
  standards=$(sed -n 's/^Standards-Version: //p' debian/control)
  [[ $newest == "$standards" || $newest == "$standards.0" ]] ||
    fail "Standards-Version is $standards; the newest lintian knows is $newest"
  local need
  for need in libx11-dev libsdl2-dev libpng-dev pkgconf "libgtest-dev <!nocheck>"; do
    sed -n '/^Build-Depends:/,/^[A-Z]/p' debian/control | grep -qF -- "$need" ||
      fail "Build-Depends does not name $need"
  done
  python3 tests/package/sdl_minimum.py nm "$REFERENCE" "$(pkg-config --variable=libdir sdl2)/libSDL2.so" \
    "$(pkg-config --variable=includedir sdl2)/SDL2" src/platform/sdl debian/control ||
    fail "the package's Depends on SDL is not computed, or knows too old an SDL for the driver"
  [[ -f debian/upstream/metadata ]] || fail "no debian/upstream/metadata"
  grep -qE '^(Repository|Bug-Database|Contact):' debian/upstream/metadata ||
    fail "debian/upstream/metadata names no repository, bug database or contact"
  compgen -G 'debian/*lintian-overrides*' >/dev/null && fail "the package has lintian overrides"
  local test
  for test in $(sed -n 's/^Tests: //p' debian/tests/control); do
    [[ -x debian/tests/$test ]] || fail "debian/tests/$test is not an executable script"
  done
  grep -qE '^[0-9]+% tests passed, 0 tests failed out of [1-9]' "$build_log" ||
    fail "the package build ran no tests (dh_auto_test)"
  grep -q 'tests passed' "$build_log" && grep -E '^[0-9]+% tests passed' "$build_log" | tail -1
}

# The autopkgtests (debian/tests) against the installed game $1, run from the source tree as
# autopkgtest runs them; their output in $WORK/autopkgtest-NAME.log.
ship_check_autopkgtests() {
  local game=$1 test
  for test in $(sed -n 's/^Tests: //p' debian/tests/control); do
    TANVEK_GAME=$game AUTOPKGTEST_TMP=$WORK "debian/tests/$test" >"$WORK/autopkgtest-$test.log" 2>&1 ||
      fail "the autopkgtest $test: $(tail -20 "$WORK/autopkgtest-$test.log")"
    echo "autopkgtest $test: $(tail -1 "$WORK/autopkgtest-$test.log")"
  done
}

# The installed game $1 says the package's version $2.
ship_check_version() {
  local said
  said=$("$1" --version) || fail "$1 --version failed"
  [[ $said == "tanvek $2 (linux-"*")" ]] || fail "$1 --version said: $said (the package is $2)"
}
