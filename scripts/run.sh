#!/usr/bin/env bash
# The main job: builds the command-line tool and runs it on the samples.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset native >/dev/null
cmake --build --preset native --target lumetra-cli
build/native/cli/lumetra-cli texts
build/native/cli/lumetra-cli header samples/sample.oph
build/native/cli/lumetra-cli check-image samples/logo.bmp
build/native/cli/lumetra-cli encode samples/logo.bmp build/native/logo.data
