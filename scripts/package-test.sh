#!/usr/bin/env bash
# The Debian package on a Debian 12 system that has none of the build packages: builds
# meid-station_<version>_amd64.deb (the package preset), makes a fresh minimal root
# (debootstrap's minbase of bookworm, made once per machine and kept as a tarball; the one of
# ../shared/tools/fresh-machine where the machine has it), installs the package there with
# apt-get, and checks that it pulled every run-time package of scripts/install-deps.sh and no
# build or test package. Then it lays a station folder out with the installed launcher, checks
# it with MEID --check, and runs one stand-alone cycle on Qt's offscreen platform against the
# installed handset and supply simulators, the MEID typed on a keyboard of its own (Qt's evdev
# keyboard input reading key events from a FIFO); the cycle must pass and be recorded, and
# SIGTERM must end the station with 0. Needs root (it mounts and chroots); works inside such a
# fresh root too, as CI runs. Exit status 0 when the package passed.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "package test: needs root (it mounts and chroots)" >&2; exit 2; }

jobs=${MEID_JOBS:-$(nproc)}
cmake --preset package >/dev/null
cmake --build --preset package -j "$jobs"
rm -f build/package/meid-station_*.deb
cpack --preset package >/dev/null
deb=$(ls build/package/meid-station_*_amd64.deb)

# The mirror the machine's own apt uses.
mirror() {
    local uri
    uri=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
    [ -n "$uri" ] || uri=$(awk '$1 == "deb" && $3 ~ /^bookworm/ {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
    printf '%s\n' "${uri:-http://deb.debian.org/debian}"
}

base=/var/cache/fresh-machine/bookworm-minbase.tar
if [ ! -s "$base" ]; then
    base=/var/cache/meid-station-test/bookworm-minbase.tar
    if [ ! -s "$base" ]; then
        echo "package test: making a minimal Debian 12 root once (debootstrap bookworm, minbase)"
        mkdir -p "$(dirname "$base")"
        making=$(mktemp -d "$(dirname "$base")/make.XXXXXX")
        if ! debootstrap --variant=minbase bookworm "$making/root" "$(mirror)" >"$making/log" 2>&1; then
            tail -n 5 "$making/log" >&2
            rm -rf "$making"
            exit 1
        fi
        printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$making/root/etc/hosts"
        tar -C "$making/root" -cf "$making/base.tar" .
        mv "$making/base.tar" "$base"
        rm -rf "$making"
    fi
fi

work=$(mktemp -d /tmp/meid-package-test.XXXXXX)
root=$work/root
fifo=/dev/shm/meid-package-test-$$ # the station's keyboard; Qt takes only devices under /dev
mounted=()
pids=()
cleanup() {
    local i
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -f "$root$fifo"
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$root"
tar -C "$root" -xf "$base"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
for m in proc sys dev dev/pts; do
    mount --bind "/$m" "$root/$m"
    mounted+=("$root/$m")
done
mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
mounted+=("$root/tmp")
# A command in the root with an environment of its own; a background one is started with
# "chroot ... &" itself, so that its process is the command's.
root_env=(/usr/bin/env -i HOME=/root LANG=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin)
in_root() { chroot "$root" "${root_env[@]}" "$@"; }

failures=()
fail() {
    echo "package test: FAIL: $*" >&2
    failures+=("$*")
}

# The package and what it pulls.
cp "$deb" "$root/tmp/"
in_root apt-get update -qq
started=$(date +%s)
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")" \
    >"$work/apt.log" 2>&1 || { tail -n 20 "$work/apt.log" >&2; exit 1; }
echo "package test: $(basename "$deb") installed with $(grep -c '^Setting up' "$work/apt.log") packages in $(($(date +%s) - started)) s"
installed=$(in_root dpkg-query -W -f '${Package}\n')
for p in $(scripts/install-deps.sh --list run); do
    grep -qx "$p" <<<"$installed" || fail "the package did not pull the run-time package $p"
done
for p in $(scripts/install-deps.sh --list build test); do
    grep -qx "$p" <<<"$installed" && fail "the package pulled the build or test package $p"
done
dev=$(grep -- '-dev$' <<<"$installed" || true)
[ -z "$dev" ] || fail "the package pulled development packages: $(tr '\n' ' ' <<<"$dev")"
[ "$(in_root stat -c '%G %a' /var/lib/meid/store)" = "dialout 2775" ] ||
    fail "/var/lib/meid/store is not the group dialout's (2775)"
for f in /usr/lib/systemd/user/meid-station@.service /usr/share/applications/meid-station.desktop; do
    [ -f "$root$f" ] || fail "$f is missing"
done
grep -qx 'Restart=on-failure' "$root/usr/lib/systemd/user/meid-station@.service" || fail "the unit does not restart on failure"

# A station folder laid out by the installed launcher, with a stand-alone product.
station=/srv/station
version=$(in_root /usr/bin/meid-station --folder "$station" --version) || fail "meid-station --version failed"
[[ "$version" == "MEID "* ]] || fail "meid-station --version said: $version"
port=$((20000 + RANDOM % 20000))
scripts/demo-product.sh "$root$station" --seen-as "$station" --supply-port "$port" --stand-alone
in_root "$station/MEID" --check >"$work/check.log" 2>&1 || fail "MEID --check found problems: $(cat "$work/check.log")"
# The pool tool and the SQLite driver as installed.
in_root "$station/meid-pool" allocate --server sqlite:line.db --product DEMO --wo WO1 A0000000100000 A000000010000F \
    >"$work/pool.log" 2>&1 || fail "meid-pool allocate failed: $(cat "$work/pool.log")"
# The line monitor as installed, with the Qt HTTP server it links.
in_root /usr/lib/meid-station/meid-line-monitor --help >"$work/monitor.log" 2>&1 ||
    fail "meid-line-monitor --help failed: $(cat "$work/monitor.log")"
grep -q '^Usage: meid-line-monitor' "$work/monitor.log" || fail "meid-line-monitor --help said: $(cat "$work/monitor.log")"
monitor_port=$((port + 1))
chroot "$root" "${root_env[@]}" /usr/lib/meid-station/meid-line-monitor --server "sqlite:$station/line.db" \
    --listen "127.0.0.1:$monitor_port" >"$work/monitor.log" 2>&1 &
monitor=$!
page=""
for _ in $(seq 50); do
    # The server keeps the connection open: what came within 3 s is the page.
    page=$(in_root timeout 3 bash -c "exec 3<>/dev/tcp/127.0.0.1/$monitor_port && printf 'GET / HTTP/1.0\\r\\n\\r\\n' >&3 && cat <&3" \
        2>/dev/null || true)
    [ -z "$page" ] || break
    sleep 0.2
done
kill "$monitor" 2>/dev/null; wait "$monitor" 2>/dev/null || true
grep -q 'data-product="DEMO"' <<<"$page" || fail "the installed meid-line-monitor served no page of DEMO: $(cat "$work/monitor.log")"

# The simulators, the keyboard and the station.
mkdir -p "$root$station/sim"
chroot "$root" "${root_env[@]}" /usr/lib/meid-station/handset-sim --link "$station/sim/ttyDIAG0" --process-flags 11 --mode 0 \
    --sn 0123456789ABCDEF --model MEIDSIM --sw-version SIM_V1.00 --spc 000000 >"$work/handset.log" 2>&1 &
pids+=($!)
chroot "$root" "${root_env[@]}" /usr/lib/meid-station/supply-sim --port "$port" --model 66309D --off-current 50 --on-current 45 \
    >"$work/supply.log" 2>&1 &
pids+=($!)
mkdir -p "$root/dev/shm"
mkfifo "$root$fifo"
exec 7<>"$root$fifo"
for _ in $(seq 100); do [ -L "$root$station/sim/ttyDIAG0" ] && break; sleep 0.1; done
chroot "$root" "${root_env[@]}" QT_QPA_PLATFORM=offscreen QT_QPA_GENERIC_PLUGINS="evdevkeyboard:$fifo" \
    "$station/MEID" >"$work/station.log" 2>&1 &
station_pid=$!
pids+=("$station_pid")

# One key event and its report, as struct input_event (time, type EV_KEY, code, value).
zeros='\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
event() { printf "$zeros\\x$(printf %02x "$1")\\x00\\x$(printf %02x "$2")\\x00\\x$(printf %02x "$3")\\x00\\x00\\x00" >&7; }
key() {
    event 1 "$1" 1
    event 0 0 0
    event 1 "$1" 0
    event 0 0 0
}
# Linux key codes: 1..9 are 2..10, 0 is 11, A is 30, Enter 28, left Shift 42.
type_text() {
    local c i
    for ((i = 0; i < ${#1}; i++)); do
        c=${1:i:1}
        case "$c" in
            0) key 11 ;;
            [1-9]) key $((c + 1)) ;;
            A) event 1 42 1; event 0 0 0; key 30; event 1 42 0; event 0 0 0 ;;
        esac
    done
}
ready=0
for _ in $(seq 600); do
    grep -q ' ready: ' "$work/station.log" && { ready=1; break; }
    kill -0 "$station_pid" 2>/dev/null || break
    sleep 0.1
done
meid=A0000000002329
if [ "$ready" -eq 1 ]; then
    sleep 0.5
    type_text "$meid"
    key 28
    passed=0
    for _ in $(seq 600); do
        [ "$(cat "$root$station/TotalPass.txt" 2>/dev/null)" = "1" ] && { passed=1; break; }
        kill -0 "$station_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ "$passed" -eq 1 ] || fail "the stand-alone cycle did not pass"
    grep -qs 'Result             =PASS' "$root$station/Result/$meid"?.txt || fail "no PASS record in Result/$meid?.txt"
    grep -q "cycle: MEID=$meid" "$work/station.log" || fail "the log has no line of the cycle"
    kill -TERM "$station_pid"
    status=0
    wait "$station_pid" || status=$?
    [ "$status" -eq 0 ] || fail "SIGTERM ended the station with $status"
else
    fail "the installed station did not start"
fi
if [ ${#failures[@]} -gt 0 ]; then
    echo "--- station output" >&2
    cat "$work/station.log" >&2
    exit 1
fi
echo "package test: the package installs on a fresh Debian 12 root and runs a cycle there"
