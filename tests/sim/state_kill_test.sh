#!/usr/bin/env bash
# A virtual projector's state directory against processes: `lumetra-cli upload --virtual`
# killed at random moments, two uploads at once, and an upload while another holds the lock.
# After each, `virtual-projector show` must describe a whole state: the one before the upload
# or the one a complete upload leaves.
#   state_kill_test.sh LUMETRA_CLI SAMPLES_DIR [ROUNDS]
set -euo pipefail
cli="$1"
samples="$2"
rounds="${3:-30}"
[[ -x "$cli" ]] || exit 77  # not built by this preset
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
header="$samples/sample.oph"
"$cli" convert "$samples/logo.bmp" "$work/second.bmp" --size 640x480 >/dev/null
logos=("$samples/logo.bmp" "$work/second.bmp")

# What show says of the state, with a digest of the logo's picture when there is one.
describe() {
  rm -f "$work/preview.bmp"
  local out rc=0
  out="$("$cli" virtual-projector show "$1" --preview "$work/preview.bmp" 2>&1)" || rc=$?
  echo "$out"
  if ((rc > 1)); then echo "show exited $rc"; fi
  if [[ -f "$work/preview.bmp" ]]; then md5sum <"$work/preview.bmp"; fi
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The state each logo's complete upload leaves, and how long one takes.
after=()
for i in 0 1; do
  "$cli" virtual-projector init "$work/complete$i"
  start=$(date +%s%N)
  "$cli" upload "$header" "${logos[$i]}" --virtual "$work/complete$i" >/dev/null
  duration_ms=$((($(date +%s%N) - start) / 1000000 + 1))
  after+=("$(describe "$work/complete$i")")
done

dir="$work/projector"
"$cli" virtual-projector init "$dir"
killed=0
in_save=0
now="$(describe "$dir")"
for ((round = 0; round < rounds; ++round)); do
  i=$((round % 2))
  before="$now"
  "$cli" upload "$header" "${logos[$i]}" --virtual "$dir" >/dev/null 2>&1 &
  pid=$!
  # Anywhere from the start to a little past the end of a complete upload.
  ms=$((RANDOM % (duration_ms + duration_ms / 4 + 1)))
  sleep "$((ms / 1000)).$(printf %03d $((ms % 1000)))"
  if kill -9 "$pid" 2>/dev/null; then killed=$((killed + 1)); fi
  { wait "$pid"; } 2>/dev/null || true  # no "Killed" line
  if compgen -G "$dir/*.new" >/dev/null; then in_save=$((in_save + 1)); fi
  now="$(describe "$dir")"
  [[ "$now" == "$before" || "$now" == "${after[$i]}" ]] ||
    fail "round $round: killed after ${ms} ms, the state is neither the old nor the new one:
$now"
done
echo "$rounds rounds of ${duration_ms} ms uploads: $killed killed, $in_save of them during the save"

# Two uploads at once: each completes in turn or gives up with exit 75, never both lost.
for ((round = 0; round < rounds / 3; ++round)); do
  rc0=0
  rc1=0
  "$cli" upload "$header" "${logos[0]}" --virtual "$dir" >/dev/null 2>&1 &
  pid=$!
  "$cli" upload "$header" "${logos[1]}" --virtual "$dir" >/dev/null 2>&1 || rc1=$?
  wait "$pid" || rc0=$?
  [[ ($rc0 == 0 || $rc0 == 75) && ($rc1 == 0 || $rc1 == 75) && $rc0$rc1 != 7575 ]] ||
    fail "two uploads at once exited $rc0 and $rc1"
  now="$(describe "$dir")"
  [[ ($rc0 == 0 && "$now" == "${after[0]}") || ($rc1 == 0 && "$now" == "${after[1]}") ]] ||
    fail "after two uploads at once (exits $rc0, $rc1) the state is neither's:
$now"
done

# While another holds the lock, an upload waits a short while and gives up.
flock "$dir/projector.lock" sleep 5 &
holder=$!
sleep 0.2
rc=0
message="$("$cli" upload "$header" "${logos[0]}" --virtual "$dir" 2>&1 >/dev/null)" || rc=$?
kill "$holder" 2>/dev/null || true
wait "$holder" || true
[[ $rc == 75 ]] || fail "an upload to a held projector exited $rc"
[[ "$message" == *"the virtual projector $dir is in use by another upload"* ]] ||
  fail "an upload to a held projector said: $message"
echo "OK"
