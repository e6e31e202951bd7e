#!/usr/bin/env bash
# The files lumetra-cli writes, against processes: a large `convert` killed at random moments
# over an existing output, each system call of every writing command failed in turn with
# injected errors (strace), FIFOs as inputs, outputs and planted state files, and standard
# output on a full disk. An output is always the old file or the whole new one, never a part,
# with nothing left beside it after a failure; nothing waits on a FIFO; text that is lost is
# no success.
#   output_fault_test.sh LUMETRA_CLI SAMPLES_DIR [ROUNDS] [ERRORS]
set -euo pipefail
cli="$1"
samples="$2"
rounds="${3:-30}"
errors="${4:-EIO ENOSPC}"
[[ -x "$cli" ]] || exit 77  # not built by this preset
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
header="$samples/sample.oph"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The output's folder holds only the output: no new file left beside it.
only_output() {
  local names
  names="$(ls -A "$work/out")"
  [[ "$names" == "$1" ]] || fail "$2: the output's folder holds: $names"
}

# A large picture and the two bitmaps convert makes of it: the one written over (old) and the
# one it writes (new).
"$cli" convert "$samples/logo.bmp" "$work/large.bmp" --size 1280x800 >/dev/null
"$cli" convert "$work/large.bmp" "$work/old.bmp" --size 640x480 >/dev/null
"$cli" convert "$work/large.bmp" "$work/new.bmp" >/dev/null
mkdir "$work/out"
out="$work/out/logo.bmp"
start=$(date +%s%N)
cp "$work/old.bmp" "$out"
"$cli" convert "$work/large.bmp" "$out" >/dev/null
duration_ms=$((($(date +%s%N) - start) / 1000000 + 1))

killed=0
old=0
new=0
for ((round = 0; round < rounds; ++round)); do
  cp "$work/old.bmp" "$out"
  "$cli" convert "$work/large.bmp" "$out" >/dev/null 2>&1 &
  pid=$!
  ms=$((RANDOM % (duration_ms + duration_ms / 4 + 1)))
  sleep "$((ms / 1000)).$(printf %03d $((ms % 1000)))"
  if kill -9 "$pid" 2>/dev/null; then killed=$((killed + 1)); fi
  { wait "$pid"; } 2>/dev/null || true
  if cmp -s "$out" "$work/old.bmp"; then
    old=$((old + 1))
  elif cmp -s "$out" "$work/new.bmp"; then
    new=$((new + 1))
  else
    fail "round $round: killed after $ms ms, $out is $(stat -c %s "$out") bytes, neither file"
  fi
  # A killed run may leave its own new file, under its own name, and nothing else.
  find "$work/out" -name '.logo.bmp.*.tmp' -delete
  only_output logo.bmp "round $round"
done
echo "$rounds converts of ${duration_ms} ms over an output: $killed killed, $old left the old file, $new the new"

# FIFOs and a device where a file belongs: refused at once (2 s allowed for a slow machine),
# the FIFO untouched, the lock let go.
projector="$work/projector"
"$cli" virtual-projector init "$projector"
"$cli" upload "$header" "$samples/logo.bmp" --virtual "$projector" >/dev/null
"$cli" encode "$samples/logo.bmp" "$work/logo.logo" >/dev/null
fifo="$work/fifo"
refused=0
refuse() {
  local expect="$1"
  shift
  local rc=0
  timeout 2 "$@" >/dev/null 2>"$work/err" || rc=$?
  [[ $rc == "$expect" ]] || fail "$* exited $rc, not $expect: $(cat "$work/err")"
  grep -q "not a regular file" "$work/err" || fail "$* said: $(cat "$work/err")"
  refused=$((refused + 1))
}
mkfifo "$fifo"
for input in "$fifo" /dev/zero; do
  refuse 66 "$cli" header "$input"
  refuse 66 "$cli" check-image "$input"
  refuse 66 "$cli" encode "$input" "$work/o"
  refuse 66 "$cli" decode "$input" "$work/o"
  refuse 66 "$cli" convert "$input" "$work/o"
  refuse 66 "$cli" check "$header" "$input"
  refuse 66 "$cli" upload "$input" "$samples/logo.bmp" --virtual "$projector"
done
for output in "$fifo" /dev/full; do
  refuse 73 "$cli" encode "$samples/logo.bmp" "$output"
  refuse 73 "$cli" decode "$work/logo.logo" "$output"
  refuse 73 "$cli" convert "$samples/logo.bmp" "$output"
  refuse 73 "$cli" make-header "$output" --model M --mask 1 --address ask --wait 0 \
    --end 0x20000 --blocks 0x10000
  refuse 73 "$cli" virtual-projector show "$projector" --preview "$output"
done
before="$("$cli" virtual-projector show "$projector")"
for planted in flash.bin.new projector.ini.new projector.lock; do
  mv "$fifo" "$projector/$planted"
  expect=73
  [[ $planted == projector.lock ]] && expect=66
  refuse "$expect" "$cli" upload "$header" "$work/old.bmp" --virtual "$projector"
  mv "$projector/$planted" "$fifo"
  flock -n "$projector/projector.lock" true || fail "the lock is held after $planted was refused"
  [[ "$("$cli" virtual-projector show "$projector")" == "$before" ]] ||
    fail "the state changed when $planted was a FIFO"
done
echo "$refused FIFOs and devices refused at once"

# Standard output on a full disk: no success.
for args in "header $header" "virtual-projector show $projector" \
  "convert $samples/logo.bmp $work/o.bmp" "upload $header $samples/logo.bmp --virtual $projector"; do
  rc=0
  # shellcheck disable=SC2086
  "$cli" $args >/dev/full 2>"$work/err" || rc=$?
  [[ $rc == 74 ]] || fail "$args > /dev/full exited $rc"
  grep -q "cannot write standard output" "$work/err" || fail "$args > /dev/full said: $(cat "$work/err")"
done
# A reader that has gone: the write fails (no SIGPIPE ends the tool half way) and says so.
set +e
(
  sleep 0.3
  exec "$cli" header "$header" 2>"$work/err"
) | true
rc=${PIPESTATUS[0]}
set -e
[[ $rc == 74 ]] || fail "header into a pipe whose reader has gone exited $rc"
grep -q "cannot write standard output" "$work/err" || fail "header into a gone pipe said: $(cat "$work/err")"
echo "a full standard output, or one whose reader has gone, exits 74"

# Each call of each kind, failed in turn, in every command that writes a file over an old one.
if ! strace -f -qq -o /dev/null -e trace=none true 2>/dev/null; then
  echo "no strace, or no ptrace here: the injected errors were not run"
  echo "OK"
  exit 0
fi
"$cli" make-header "$work/new.oph" --model M --mask 1 --address ask --wait 0 --end 0x20000 \
  --blocks 0x10000
"$cli" encode "$work/old.bmp" "$work/old.logo" >/dev/null
"$cli" virtual-projector show "$projector" --preview "$work/preview.bmp" >/dev/null
writers=(
  "encode|$samples/logo.bmp|$work/logo.logo"
  "decode|$work/logo.logo|$work/decoded.bmp"
  "convert|$samples/logo.bmp|$work/converted.bmp"
  "make-header||$work/new.oph"
  "show||$work/preview.bmp"
)
"$cli" decode "$work/logo.logo" "$work/decoded.bmp" >/dev/null
"$cli" convert "$samples/logo.bmp" "$work/converted.bmp" >/dev/null
injected=0
kept=0
replaced=0
killed_by_tool=0  # under a sanitizer
for writer in "${writers[@]}"; do
  IFS='|' read -r command input new_file <<<"$writer"
  case "$command" in
    make-header) args=(make-header "$out" --model M --mask 1 --address ask --wait 0 --end 0x20000 --blocks 0x10000) ;;
    show) args=(virtual-projector show "$projector" --preview "$out") ;;
    *) args=("$command" "$input" "$out") ;;
  esac
  for call in openat newfstatat write fsync close rename unlink; do
    for error in $errors; do
      for ((n = 1; ; ++n)); do
        rm -f "$work/out/"* "$work/out/".??* 2>/dev/null || true
        cp "$work/old.bmp" "$out"
        rc=0
        message="$(ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
          strace -f -qq -o "$work/strace" -e trace="$call" -e inject="$call:error=$error:when=$n" \
          "$cli" "${args[@]}" 2>&1 >/dev/null)" || rc=$?
        grep -q INJECTED "$work/strace" || break
        injected=$((injected + 1))
        what="$command: $call failing with $error at its call $n: exit $rc, \"$message\""
        # A sanitizer's own writes fail too (its "CHECK failed" is about itself); only a report
        # about the program fails the test.
        [[ "$message" != *"ERROR: AddressSanitizer"* && "$message" != *"runtime error:"* ]] ||
          fail "$what"
        if [[ "$message" == *"SanitizerTool: CHECK failed"* ]]; then
          # The sanitizer died of its own failed write, as if the program were killed there.
          cmp -s "$out" "$work/old.bmp" || cmp -s "$out" "$new_file" ||
            fail "$what, but the output is neither file"
          find "$work/out" -name '.logo.bmp.*.tmp' -delete
          killed_by_tool=$((killed_by_tool + 1))
        elif [[ $rc == 0 || $rc == 74 || ($rc == 73 && "$message" == *" is in place, but "*) ]]; then
          cmp -s "$out" "$new_file" || fail "$what, but the output is not the new file"
          replaced=$((replaced + 1))
        elif [[ $rc == 73 || $rc == 66 || $rc == 75 ||
          ($rc == 127 && "$message" == *"error while loading shared libraries"*) ]]; then
          cmp -s "$out" "$work/old.bmp" || fail "$what, but the output is not the old file"
          kept=$((kept + 1))
        else
          fail "$what"
        fi
        # Only a failed unlink may leave the new file beside the old one.
        [[ $call == unlink ]] && find "$work/out" -name '.logo.bmp.*.tmp' -delete
        only_output logo.bmp "$what"
      done
    done
  done
done
echo "$injected injected errors: each output whole, $kept old, $replaced new" \
  "(${killed_by_tool} ended by the sanitizer's own failed write)"
echo "OK"
