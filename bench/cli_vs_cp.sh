#!/usr/bin/env bash
# lumetra-cli encode and decode of the worst-case picture (1280 x 800, every pixel its own
# run) as whole processes, each against `cp` of the same input file run just before it: the
# median of the paired ratios. Needs build/native (the native preset).
#   bash bench/cli_vs_cp.sh [PAIRS]   (default 21; LUMETRA_CLI=path times another build)
set -euo pipefail
cd "$(dirname "$0")/.."
pairs="${1:-21}"
cli="${LUMETRA_CLI:-$PWD/build/native/cli/lumetra-cli}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The benchmarks' worst case: blue = x, green = x / 256, red = y.
python3 - "$work/worst.bmp" <<'PY'
import struct, sys
w, h = 1280, 800
stride = (3 * w + 3) // 4 * 4
rows = []
for y in range(h - 1, -1, -1):  # bottom-up
    row = bytearray()
    for x in range(w):
        row += bytes((x & 0xFF, (x >> 8) & 0xFF, y & 0xFF))
    rows.append(bytes(row) + b"\0" * (stride - 3 * w))
pixels = b"".join(rows)
header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
open(sys.argv[1], "wb").write(header + info + pixels)
PY
"$cli" encode "$work/worst.bmp" "$work/worst.logo" >/dev/null

# Microseconds of one run of the command, from a monotonic clock.
seconds() {
  local start end
  start="$(date +%s%N)"
  "$@" >/dev/null
  end="$(date +%s%N)"
  echo "$(((end - start) / 1000))"
}

# The median of the ratios of PAIRS paired runs: command over cp of its input.
paired() {
  local input="$1"
  shift
  local ratios=()
  for ((i = 0; i < pairs; ++i)); do
    local copy run
    copy="$(seconds cp "$input" "$work/copy")"
    run="$(seconds "$@")"
    ratios+=("$(awk -v a="$run" -v b="$copy" 'BEGIN { printf "%.3f", a / b }')")
  done
  printf '%s\n' "${ratios[@]}" | sort -g | awk '{ r[NR] = $1 } END { print r[int((NR + 1) / 2)] }'
}

echo "encode_x_cp $(paired "$work/worst.bmp" "$cli" encode "$work/worst.bmp" "$work/out.logo")"
echo "decode_x_cp $(paired "$work/worst.logo" "$cli" decode "$work/worst.logo" "$work/out.bmp")"
