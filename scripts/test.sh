#!/usr/bin/env bash
# Builds everything and runs every test: native, native under sanitizers, Windows under Wine.
# Each preset's tests run while the next preset builds, so that the waits of the tests
# (threads, timeouts, processes starting) leave the cores to the compiler; their output is
# shown once they end, and any failure fails the whole run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

logs="$(mktemp -d)"
# Each step's line says when, in seconds since the start, so a slow step shows itself.
say() { echo "== [${SECONDS}s] $*"; }

# The project's own C and C++ files as .clang-format has them; the include check's sample
# tree is data, not code.
say "format"
git ls-files -z -- '*.c' '*.cpp' '*.h' ':!tests/boundaries/tree' |
  xargs -0 clang-format --dry-run -Werror
trap 'rm -rf "$logs"' EXIT
linux=()
windows=()

# Starts a test step in the background, its output kept for later, in the list named first:
# linux, the steps that are waited for one preset at a time, or windows, the tests under Wine,
# which wait more than they compute and run on beside every Linux preset until the end.
start() {
  local -n steps="$1"
  local name="$2"
  shift 2
  say "$name (in the background)"
  "$@" >"$logs/$name" 2>&1 &
  steps+=("$!:$name")
}

# Waits for the steps of the list named and shows their output; stops at the first failure.
finish() {
  local -n steps="$1"
  local entry pid name
  for entry in "${steps[@]}"; do
    pid="${entry%%:*}"
    name="${entry#*:}"
    if wait "$pid"; then
      say "$name: done"
      tail -n 3 "$logs/$name"
    else
      cat "$logs/$name"
      say "$name: FAILED" >&2
      exit 1
    fi
  done
  steps=()
}

# Builds run niced, so that the tests running beside them keep their timing, and one compile a
# core: ninja's default of two more took 4-18% more CPU time for the same build here.
build() {
  local preset="$1"
  say "$preset: build"
  cmake --preset "$preset" >/dev/null
  nice -n 10 cmake --build --preset "$preset" -j "$(nproc)"
}

# Windows first: its tests under Wine wait more than they compute, so they run while the
# Linux presets build.
build mingw
nice -n 10 cmake --build --preset mingw --target package msi
say "mingw: packages signed with a throw-away certificate"
packaging/check_signing.sh
export WINEPREFIX="$PWD/build/mingw/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# One Wine server for the whole run, so that only the first program pays for its start.
mkdir -p "$WINEPREFIX"
wineserver -p 60
trap 'wineserver -k 2>/dev/null || true; rm -rf "$logs"' EXIT
# The prefix is booted inside the X server: its desktop process needs the display that the
# window tests use, and its output must not hold ctest's pipes open. Xvfb has no window
# manager, so Wine must not wait for one on every window it closes: this prefix is the tests'
# alone (the demo of scripts/run.sh keeps its own, managed by the desktop).
start windows "mingw: test under Wine" xvfb-run -a -s "-screen 0 1280x1024x24" \
  bash -c 'wineboot -i </dev/null >/dev/null 2>&1
           wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f >/dev/null 2>&1
           ctest --preset mingw'

for preset in native asan; do
  build "$preset"
  finish linux
  start linux "$preset: test" ctest --preset "$preset"
done

build tsan
finish linux
# Some kernels' high-entropy ASLR places mappings where ThreadSanitizer cannot run.
start linux "tsan: test" setarch "$(uname -m)" -R ctest --preset tsan

# The fuzzers last and alone, so that their seconds are all theirs.
build fuzz
finish linux
start linux "fuzz: run" scripts/fuzz.sh 10
finish linux
finish windows
say "every build and test passed"
