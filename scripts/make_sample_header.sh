#!/usr/bin/env bash
# Makes samples/sample.oph from the sample projector model in sim/sample_projector.h, with
# lumetra-cli make-header. Usage: scripts/make_sample_header.sh [path/to/lumetra-cli]
set -euo pipefail
cd "$(dirname "$0")/.."
cli="${1:-build/native/cli/lumetra-cli}"
model="$(tr '\n' ' ' < sim/sample_projector.h)"

# The value of one constant: a number, a u"text" or a {list}.
value() {
  local v
  v="$(sed -E "s/.* $1( = u?\"?|\{)([^\";}]*).*/\2/" <<<"$model")"
  [[ "$v" != "$model" ]] || { echo "make_sample_header: $1 not found" >&2; exit 1; }
  echo "$v"
}

"$cli" make-header samples/sample.oph \
  --model "$(value kProduct)" \
  --mask "$(value kModelMask)" --address "$(value kLogoAddress)" --wait "$(value kWaitCount)" \
  --end "$(value kEndAddress)" --blocks "$(value kBlockStarts | tr -d ' ')"
echo "wrote samples/sample.oph"
