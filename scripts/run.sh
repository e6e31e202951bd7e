#!/usr/bin/env bash
# The main job: builds the Windows programs and runs Lumetra_EN.exe under Wine, beside the
# simulator Ovl_u.dll, against a fresh virtual projector in build/demo/. With a display it is a
# window for the user; without one, lumetra-dialog-driver uploads the samples through the program's
# own windows inside Xvfb and saves screenshots in build/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset mingw >/dev/null
cmake --build --preset mingw --target Lumetra_EN Ovl_u Ovl_u_sim lumetra-cli lumetra-dialog-driver

bin="$PWD/build/mingw"
demo="$PWD/build/demo"
rm -rf "$demo"
mkdir -p "$demo"
cp "$bin/dialog/Lumetra_EN.exe" "$bin/usblib/sim/Ovl_u.dll" "$bin/cli/lumetra-cli.exe" \
   samples/sample.oph samples/logo.bmp "$demo"

# Wine sees the Linux root as drive Z:.
winpath() { local p="Z:$1"; printf '%s' "${p//\//\\}"; }

# A prefix of the demo's own: the tests' prefix has Wine's window-manager wait turned off.
export WINEPREFIX="$bin/demo-wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LUMETRA_VIRTUAL_PROJECTOR
LUMETRA_VIRTUAL_PROJECTOR="$(winpath "$demo/projector")"
export DEMO="$demo" DRIVER="$bin/tests/dialog/lumetra-dialog-driver.exe" PROGRAM DEMO_WIN
PROGRAM="$(winpath "$demo/Lumetra_EN.exe")"
DEMO_WIN="$(winpath "$demo")"

# Runs inside the X server: the prefix's desktop process needs the display.
demo() {
  set -euo pipefail
  mkdir -p "$WINEPREFIX"
  wineboot -i </dev/null >/dev/null 2>&1
  wine "$DEMO/lumetra-cli.exe" virtual-projector init "$LUMETRA_VIRTUAL_PROJECTOR"
  local rc=0
  if [[ "${1:-}" == headless ]]; then
    wine "$DRIVER" "$PROGRAM" "$DEMO_WIN\\sample.oph" "$DEMO_WIN\\logo.bmp" "$DEMO_WIN" || rc=$?
  else
    wine "$PROGRAM" || rc=$?
  fi
  # The logo the projector now holds, as a picture; the sample upload fails without one.
  if ! wine "$DEMO/lumetra-cli.exe" virtual-projector show "$LUMETRA_VIRTUAL_PROJECTOR" \
    --preview "$DEMO_WIN\\projector_logo.bmp"; then
    [[ "${1:-}" != headless ]] || rc=$((rc ? rc : 1))
  fi
  for shot in "$DEMO"/*.bmp; do
    [[ "$(basename "$shot")" == logo.bmp ]] || convert "$shot" "${shot%.bmp}.png"
  done
  # Let Wine's own processes end while their display is still there.
  wineserver -w
  return "$rc"
}

if [[ -n "${DISPLAY:-}" ]]; then
  demo
else
  # xvfb-run is a POSIX shell script, which drops exported functions: pass its text along.
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "$(declare -f demo); demo headless"
  echo "screenshots and the projector's logo:" "$demo"/*.png
fi
