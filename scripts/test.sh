#!/usr/bin/env bash
# Sets everything up and runs every test: the sanitized build's unit and station tests,
# then the libFuzzer targets for a bounded time each, then the Debian package on a fresh
# root (scripts/package-test.sh), and closes with the sum of them: the tests passed, failed
# and skipped.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# VXI-11 clients find the simulated supply through the system's portmapper, and the
# simulator registers with it over its local socket: one is started when none answers there,
# and stopped again when this script ends (the exit trap below).
rpcbind_pid=""
if ! { [ -S /run/rpcbind.sock ] && rpcinfo -p >/dev/null 2>&1; }; then
    if [ "$(id -u)" -eq 0 ]; then rpcbind -f & else sudo rpcbind -f & fi
    rpcbind_pid=$!
    for _ in $(seq 1 50); do [ -S /run/rpcbind.sock ] && break; sleep 0.1; done
    [ -S /run/rpcbind.sock ] || echo "rpcbind could not be started: the VXI-11 tests will fail" >&2
fi
stop_rpcbind() { [ -z "$rpcbind_pid" ] || kill "$rpcbind_pid" 2>/dev/null || true; }

# The label tests print through a CUPS scheduler of their own, stopped when this script ends
# (by the exit trap below).
cups_env=$(scripts/test-cups.sh $$)
eval "$cups_env"

jobs=${MEID_JOBS:-$(nproc)}  # MEID_JOBS bounds the build and the tests on a shared machine
passed=0
failed=0
skipped=0
status=0
summary=$(mktemp)
# The database tests run on SQLite and on a throwaway PostgreSQL server, stopped on every exit.
source scripts/test-postgresql.sh
trap 'rm -f "$summary"; stop_test_postgresql; scripts/test-cups.sh --stop; stop_rpcbind' EXIT
start_test_postgresql

# Runs one preset's tests, as many at once as there are jobs, and adds their counts from
# CTest's JUnit report. A test that skipped itself (GTEST_SKIP, matched by its skip
# expression) or is disabled counts as skipped; one that did not run for any other reason
# (its program missing) counts as failed.
run_tests() {
    local result=0
    rm -f "$summary"
    ctest --preset "$1" -j "$jobs" --output-junit "$summary" || result=$?
    if [ -s "$summary" ]; then
        local counts
        counts=$(awk '
            /^[ \t]*<testcase / {
                state = match($0, / status="[a-z]+"/) ? substr($0, RSTART + 9, RLENGTH - 10) : "fail"
                if (state == "run") pass++
                else if (state == "disabled") skip++
                else if (state != "notrun") fail++
                else open = 1
                next
            }
            open && /^[ \t]*<skipped message="SKIP_/ { skip++; open = 0; next }
            open && /^[ \t]*(<skipped|<\/testcase>)/ { fail++; open = 0 }
            END { print pass + 0, fail + 0, skip + 0 }' "$summary")
        local p f s
        read -r p f s <<<"$counts"
        passed=$((passed + p))
        failed=$((failed + f))
        skipped=$((skipped + s))
    else
        echo "CTest wrote no report of the $1 tests" >&2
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

echo "Tests: $passed passed, $failed failed, $skipped skipped"
exit "$status"
