#!/usr/bin/env bash
# Runs every fuzzer of build/fuzz for SECONDS each (default 10), as many side by side as there
# are cores, each on a copy of its seed corpus in a temporary folder, so the repository's
# corpus never changes.
#   scripts/fuzz.sh [SECONDS] [FUZZER...]
# Set FUZZ_KEEP=1 to keep the temporary folder with what the fuzzers found.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-10}"
shift || true
fuzzers=("$@")
if ((${#fuzzers[@]} == 0)); then
  for dir in fuzz/corpus/*/; do fuzzers+=("$(basename "$dir")"); done
fi

work="$(mktemp -d)"
if [[ "${FUZZ_KEEP:-0}" == 1 ]]; then echo "fuzz folder: $work"; else trap 'rm -rf "$work"' EXIT; fi

# One fuzzer: its exit status is the fuzzer's.
run() {
  local name="$1"
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
  cp fuzz/corpus/"$name"/* "$work/$name/corpus/"
  # A crash or a sanitizer report stops the fuzzer with a non-zero exit and leaves the input
  # in the artifacts folder; a leak would too. Slow inputs (a picture at the logo limits) get
  # less of the time than fast ones.
  "build/fuzz/fuzz/$name" -max_total_time="$seconds" -max_len=65536 -timeout=20 \
    -entropic_scale_per_exec_time=1 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$name/artifacts/" \
    "$work/$name/corpus" >"$work/$name/log" 2>&1
}

# Each fuzzer takes one core for its whole time, so more at once would only share them.
cores="$(nproc)"
pids=()
for name in "${fuzzers[@]}"; do
  while (($(jobs -rp | wc -l) >= cores)); do wait -n || true; done
  echo "== fuzz: $name for ${seconds}s"
  run "$name" &
  pids+=("$!")
done

failed=0
for i in "${!fuzzers[@]}"; do
  name="${fuzzers[$i]}"
  if ! wait "${pids[$i]}"; then
    tail -n 60 "$work/$name/log"
    echo "fuzz: $name failed; the input is in $work/$name/artifacts" >&2
    failed=1
    continue
  fi
  runs="$(grep -o 'stat::number_of_executed_units: [0-9]*' "$work/$name/log" | grep -o '[0-9]*$')"
  units="$(find "$work/$name/corpus" -type f | wc -l)"
  echo "$name: $runs executions, corpus of $units units"
done
if ((failed)); then
  trap - EXIT
  exit 1
fi
