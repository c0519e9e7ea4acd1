#!/usr/bin/env bash
# Installs the Debian packages of the station, in three groups:
#   build  what building the programs and the package needs (compilers, CMake, the -dev
#          packages, file for CPack);
#   run    what the programs need at run time beyond that: what the Debian package
#          meid-station depends on (the ODBC library and drivers it loads, a font for the
#          Chinese texts, the Qt, libsodium and CUPS libraries it links);
#   test   what the tests, fuzzers and benchmarks need (googletest, clang and clang-format,
#          a CUPS scheduler, a PostgreSQL server, debootstrap for the package test's fresh
#          root, chromium for the line monitor's page).
#   scripts/install-deps.sh [build] [run] [test]    all three when none is named
#   scripts/install-deps.sh --list GROUP...          prints the groups' packages, one a line
# Idempotent: installs only what is missing. Runs as root, or through sudo.
set -euo pipefail

BUILD=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-tools-dev libqt6opengl6-dev libgl-dev qt6-httpserver-dev qt6-websockets-dev
    libsodium-dev libcups2-dev unixodbc-dev libsqlite3-dev
    file
)
RUN=(
    libqt6widgets6 libqt6uitools6 libqt6httpserver6 libsodium23 libcups2 fonts-wqy-microhei
    libodbc2 libsqliteodbc odbc-postgresql tdsodbc
)
TEST=(
    googletest libgtest-dev libgmock-dev
    clang-14 libclang-rt-14-dev clang-format-14
    cups cups-client unixodbc postgresql locales
    sqlite3
    debootstrap
    rpcbind
    python3-pyvisa-py python3-serial
    chromium
)

list=0
if [ "${1:-}" = "--list" ]; then list=1; shift; fi
[ $# -gt 0 ] || set -- build run test
packages=()
for group in "$@"; do
    case "$group" in
        build) packages+=("${BUILD[@]}") ;;
        run) packages+=("${RUN[@]}") ;;
        test) packages+=("${TEST[@]}") ;;
        *) echo "install-deps.sh: no group $group (build, run, test)" >&2; exit 2 ;;
    esac
done
if [ "$list" -eq 1 ]; then printf '%s\n' "${packages[@]}"; exit 0; fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
echo "Installing: ${missing[*]}"
"${SUDO[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
