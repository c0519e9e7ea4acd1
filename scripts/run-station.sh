#!/usr/bin/env bash
# Sets everything up and runs the station.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"
echo "Built: build/default/textsub/libTextsub.so, build/default/sqllib/libSQL.so."
echo "The station program MEID is not part of the build yet."
