#!/usr/bin/env bash
# Sets everything up and runs the station: installs the build and run-time packages only,
# builds the programs the demo runs (the package preset: the station, its two libraries,
# meid-pool, meid-line-monitor and the two simulators; no test), installs them as the Debian package lays them
# out into build/package/root, lays the demo station folder demo-station/ out with the
# package's launcher (program, libSQL.so, libTextsub.so, meid-pool, MEID.ui and
# ConfigPanel.ui side by side), lays out the demo product DEMO there when it is missing
# (scripts/demo-product.sh),
# fills its MEID pool in line.db with meid-pool, puts a simulated empty handset on the
# fixture and a simulated supply on loopback port 5025, and opens the station window on it.
# Its labels print to the file demo-station/label-printer.txt. Settings, counters, results,
# the pool and the local MEID store in demo-station/ are kept from one run to the next;
# delete the folder to start afresh. The simulators end with the window.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build run

# The workstation's local MEID store (the default of MEIDStoreDir): one folder for every
# login, writable by the station's users, the group dialout that the diagnostic port needs
# too. The demo below keeps its own store in its folder.
if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
"${SUDO[@]}" install -d -m 2775 -g dialout /var/lib/meid/store ||
    echo "Could not make /var/lib/meid/store: a station using the default MEIDStoreDir will refuse to write." >&2

cmake --preset package
cmake --build --preset package -j "${MEID_JOBS:-$(nproc)}"  # MEID_JOBS bounds the build on a shared machine
installed="$PWD/build/package/root"
cmake --install build/package --prefix "$installed" >/dev/null

station="$PWD/demo-station"
"$installed/bin/meid-station" --folder "$station" --version >/dev/null

scripts/demo-product.sh "$station"

# The demo pool: a block of MEIDs of the product in the station folder's SQLite file, for
# the database-allocated mode (ConnectServer=1, AutoAllocateMEID=1, ServerName sqlite:line.db),
# whenever the product's pool holds none.
total=$("$station/meid-pool" show --server sqlite:line.db --product DEMO 2>/dev/null |
    awk '$1 == "total" { print $2 }') || true
if [ "${total:-0}" -eq 0 ]; then
    "$station/meid-pool" allocate --server sqlite:line.db --product DEMO --wo DEMO0001 A0000000100000 A00000001003FF
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "The station window needs a display: run this from a desktop session (DISPLAY or WAYLAND_DISPLAY set)." >&2
    exit 1
fi
# An empty handset that the earlier stations 1 and 2 passed, with a serial number of its
# own at every run (the production records take one serial number with one MEID only),
# and a supply behind it.
tools="$installed/lib/meid-station"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
"$tools/handset-sim" --link "$station/sim/ttyDIAG0" --process-flags 11 --mode 0 \
    --sn "$(printf '%016X' "$(date +%s%N)")" --model MEIDSIM --sw-version SIM_V1.00 --spc 000000 &
pids+=($!)
"$tools/supply-sim" --port 5025 --model 66309D --off-current 50 --on-current 45 --noise 2 &
pids+=($!)
for _ in $(seq 50); do [ -L "$station/sim/ttyDIAG0" ] && break; sleep 0.1; done
for pid in "${pids[@]}"; do
    kill -0 "$pid" 2>/dev/null || { echo "A simulator did not start (is port 5025 in use?)." >&2; exit 1; }
done

echo "Station folder: $station"
echo "Press Start: the station writes the lowest free MEID of the demo pool into the handset and prints its label."
echo "The pool: $station/meid-pool show --server sqlite:line.db --product DEMO"
"$station/MEID"
