#!/usr/bin/env bash
# Sets everything up and runs every test: the sanitized build's unit and station tests,
# then the libFuzzer targets for a bounded time each, then the Debian package on a fresh
# root (scripts/package-test.sh), and closes with the sum of them.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# VXI-11 clients find the simulated supply through the system's portmapper.
if ! rpcinfo -p 127.0.0.1 >/dev/null 2>&1; then
    if [ "$(id -u)" -eq 0 ]; then rpcbind; else sudo rpcbind; fi ||
        echo "rpcbind could not be started: the tests that need the system's portmapper are skipped"
fi

# The label tests print through a CUPS scheduler of their own, stopped when this script ends
# (by the exit trap below).
cups_env=$(scripts/test-cups.sh $$)
eval "$cups_env"

jobs=${MEID_JOBS:-$(nproc)}  # MEID_JOBS bounds the build on a shared machine
passed=0
failed=0
status=0
summary=$(mktemp)
# The database tests run on SQLite and on a throwaway PostgreSQL server, stopped on every exit.
source scripts/test-postgresql.sh
trap 'rm -f "$summary"; stop_test_postgresql; scripts/test-cups.sh --stop' EXIT
start_test_postgresql

# Runs one preset's tests and adds its counts from CTest's closing line.
run_tests() {
    local result=0
    ctest --preset "$1" 2>&1 | tee "$summary" || result=$?
    local line
    line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$summary" | tail -n 1 || true)
    if [ -n "$line" ]; then
        local total bad
        total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
        bad=$(sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/' <<<"$line")
        passed=$((passed + total - bad))
        failed=$((failed + bad))
    fi
    [ "$result" -eq 0 ] || status=1
}

cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
run_tests sanitize

cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"
run_tests fuzz

# The Debian package, installed and run on a fresh Debian 12 root (it needs root).
if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
if MEID_JOBS=$jobs "${as_root[@]}" scripts/package-test.sh; then passed=$((passed + 1)); else failed=$((failed + 1)); status=1; fi

echo "Tests: $passed passed, $failed failed"
exit "$status"
