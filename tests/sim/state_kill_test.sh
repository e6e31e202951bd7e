#!/usr/bin/env bash
# A virtual projector's state directory against processes: `lumetra-cli upload --virtual`
# killed at random moments, two uploads at once, an upload while another holds the lock, and
# each system call of its load and save failing in turn with each error (strace's fault
# injection). After each, `virtual-projector show` must describe a whole state: the one before
# the upload or the one a complete upload leaves, and a failed save must say which.
#   state_kill_test.sh LUMETRA_CLI SAMPLES_DIR [ROUNDS] [ERRORS]
set -euo pipefail
cli="$1"
samples="$2"
rounds="${3:-30}"
errors="${4:-EIO ENOSPC EACCES}"  # any but ENOENT, which means absent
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

# Each call of each kind that touches the state directory fails in turn: an upload of the
# second logo over the first one's state must exit 0 (perhaps warning that the new state's
# files are not yet in place) with the new state, 73 saying which state it left, or 66 when
# it could not load; the next upload must go over whatever it left.
if ! strace -f -qq -o /dev/null -e trace=none true 2>/dev/null; then
  echo "no strace, or no ptrace here: the injected errors were not run"
  echo "OK"
  exit 0
fi
watched=()
for name in "" projector.ini flash.bin projector.ini.new flash.bin.new saved.new projector.lock; do
  watched+=(-P "$dir${name:+/$name}")
done
injected=0
old_state=0
new_state=0
for call in newfstatat openat write fsync rename unlink; do
  for error in $errors; do
    for ((n = 1; ; ++n)); do
      rm -rf "$dir"
      cp -r "$work/complete0" "$dir"
      rc=0
      # LeakSanitizer cannot run under ptrace; AddressSanitizer still does.
      message="$(ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
        strace -f -qq -o "$work/strace" "${watched[@]}" -e trace="$call" \
        -e inject="$call:error=$error:when=$n" \
        "$cli" upload "$header" "${logos[1]}" --virtual "$dir" 2>&1 >/dev/null)" || rc=$?
      grep -q INJECTED "$work/strace" || break
      injected=$((injected + 1))
      now="$(describe "$dir")"
      what="$call failing with $error at its call $n: exit $rc, \"$message\""
      if [[ $rc == 0 || ($rc == 73 && "$message" == *"The new logo is in place"*) ]]; then
        [[ "$now" == "${after[1]}" ]] || fail "$what, but the state is not the new one:
$now"
        new_state=$((new_state + 1))
      elif [[ ($rc == 73 && "$message" == *"still holds its earlier logo"*) || $rc == 66 ]]; then
        [[ "$now" == "${after[0]}" ]] || fail "$what, but the state is not the old one:
$now"
        old_state=$((old_state + 1))
      else
        fail "$what"
      fi
      "$cli" upload "$header" "${logos[0]}" --virtual "$dir" >/dev/null 2>&1 ||
        fail "$what; the next upload failed"
      [[ "$(describe "$dir")" == "${after[0]}" ]] || fail "$what; the next upload's state is not whole"
    done
  done
done
echo "$injected injected errors: each state whole and said, $old_state old, $new_state new"
echo "OK"
