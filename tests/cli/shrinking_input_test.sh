#!/usr/bin/env bash
# Inputs cut short by another process while lumetra-cli reads them, as an editor saving a file
# or a network share may: `encode` and `upload --virtual` must end as they end for a file of
# either length (never by a signal or a sanitizer's report), leave no output after a
# failure, and leave the virtual projector's state whole.
#   shrinking_input_test.sh LUMETRA_CLI SAMPLES_DIR [ROUNDS]
set -euo pipefail
cli="$1"
samples="$2"
rounds="${3:-100}"
[[ -x "$cli" ]] || exit 77  # not built by this preset
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
header="$samples/sample.oph"
# The largest logo bitmap: the longest read, the widest window for the cut.
"$cli" convert "$samples/logo.bmp" "$work/logo.bmp" --size 1280x800 >/dev/null
size=$(stat -c %s "$work/logo.bmp")
start=$(date +%s%N)
"$cli" encode "$work/logo.bmp" "$work/whole.logo" >/dev/null
duration_ms=$((($(date +%s%N) - start) / 1000000 + 1))
"$cli" virtual-projector init "$work/projector"

# Every run is judged, so that a repeat gives the rate of failures.
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=$((failed + 1))
}

# A wait without a process of its own (sleep takes milliseconds to start): a read that times
# out on a pipe no one writes.
mkfifo "$work/never"
exec 3<>"$work/never"

# Runs the command on a fresh copy of the bitmap and cuts the copy to a random length after
# up to `within` ms; prints the exit code, then the command's stderr.
race() {
  local within="$1"
  shift
  cp "$work/logo.bmp" "$work/in.bmp"
  "$@" >/dev/null 2>"$work/err" &
  local pid=$!
  local ms=$((RANDOM % within))
  read -r -t "$((ms / 1000)).$(printf %03d $((ms % 1000)))" -u 3 || true
  truncate -s $((RANDOM * 32768 % size)) "$work/in.bmp"
  local rc=0
  wait "$pid" || rc=$?
  echo "$rc"
  cat "$work/err"
}

whole_state="$("$cli" virtual-projector show "$work/projector")"
cut=0
read_whole=0
for ((round = 0; round < rounds; ++round)); do
  # Every other round cuts within the first 10 ms, where the read itself is; the others
  # anywhere in an encode's run.
  within=$((round % 2 ? duration_ms : 10))
  rm -f "$work/out.logo"
  result="$(race "$within" "$cli" encode "$work/in.bmp" "$work/out.logo")"
  rc="${result%%$'\n'*}"
  if [[ "$result" == *Sanitizer* ]]; then
    fail "round $round: encode: $result"
  elif [[ $rc == 0 ]]; then
    cmp -s "$work/out.logo" "$work/whole.logo" || fail "round $round: encode wrote a torn logo"
    read_whole=$((read_whole + 1))
  elif [[ $rc == 6 && ! -e "$work/out.logo" ]]; then
    cut=$((cut + 1))
  else
    [[ -e "$work/out.logo" ]] && result+=" (and left its output)"
    fail "round $round: encode exited $rc: $result"
  fi

  result="$(race "$within" "$cli" upload "$header" "$work/in.bmp" --virtual "$work/projector")"
  rc="${result%%$'\n'*}"
  if [[ "$result" == *Sanitizer* || ($rc != 0 && $rc != 6) ]]; then
    fail "round $round: upload exited $rc: $result"
  elif [[ $rc == 6 ]]; then
    cut=$((cut + 1))
  else
    read_whole=$((read_whole + 1))
  fi
  state="$("$cli" virtual-projector show "$work/projector")" || true
  if [[ $rc == 0 ]]; then whole_state="$state"; fi
  [[ "$state" == "$whole_state" ]] || fail "round $round: upload exited $rc, the state: $state"
done
echo "$((2 * rounds)) runs of encode and upload: $read_whole read the whole file, $cut one cut short, $failed failed"
((failed == 0)) || exit 1
echo "OK"
