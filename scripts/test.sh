#!/usr/bin/env bash
# Sets everything up and runs every test: the sanitized build's unit and station tests,
# then the libFuzzer targets for a bounded time each.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize

cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz
