#!/usr/bin/env bash
# Builds everything and runs every test: native, native under sanitizers, Windows under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

for preset in native asan; do
  echo "== $preset: build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  echo "== $preset: test"
  ctest --preset "$preset"
done

echo "== tsan: build"
cmake --preset tsan >/dev/null
cmake --build --preset tsan
echo "== tsan: test"
# Some kernels' high-entropy ASLR places mappings where ThreadSanitizer cannot run.
setarch "$(uname -m)" -R ctest --preset tsan

echo "== fuzz: build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
scripts/fuzz.sh 10

echo "== mingw: build"
cmake --preset mingw >/dev/null
cmake --build --preset mingw
cmake --build --preset mingw --target package msi
echo "== mingw: packages signed with a throw-away certificate"
packaging/check_signing.sh
echo "== mingw: test under Wine"
export WINEPREFIX="$PWD/build/mingw/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# One Wine server for the whole run, so that only the first program pays for its start.
mkdir -p "$WINEPREFIX"
wineserver -p 60
trap 'wineserver -k 2>/dev/null || true' EXIT
# The prefix is booted inside the X server: its desktop process needs the display that the
# window tests use, and its output must not hold ctest's pipes open.
xvfb-run -a -s "-screen 0 1280x1024x24" \
  bash -c 'wineboot -i </dev/null >/dev/null 2>&1; ctest --preset mingw'
