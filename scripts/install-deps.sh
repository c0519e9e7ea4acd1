#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the station need.
# Idempotent: installs only what is missing. Runs as root, or through sudo.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    clang-14 libclang-rt-14-dev
    qt6-base-dev qt6-tools-dev libqt6opengl6-dev libgl-dev fonts-wqy-microhei
    libsodium-dev
    cups cups-client libcups2-dev
    unixodbc-dev
    unixodbc libsqliteodbc odbc-postgresql tdsodbc postgresql
    locales
    rpcbind
    python3-pyvisa-py python3-serial
)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
echo "Installing: ${missing[*]}"
"${SUDO[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
