#!/usr/bin/env bash
# Sets everything up and runs the station: builds the default preset, installs the
# program into the demo station folder demo-station/ (program, libSQL.so, libTextsub.so
# and MEID.ui side by side), lays out the demo product DEMO there when it is missing, and
# opens the station window on it. Settings, counters and results in demo-station/ are
# kept from one run to the next; delete the folder to start afresh.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"

station="$PWD/demo-station"
cmake --install build/default --prefix "$station"

product="$station/config/DEMO"
mkdir -p "$product"
[ -e "$station/cfg.cfg" ] || printf 'CurrentProductName=DEMO\n' > "$station/cfg.cfg"

[ -e "$product/DEMO_system.ini" ] || cat > "$product/DEMO_system.ini" <<'INI'
; System settings of the demo product: stand-alone writing (no database), no supply.
[Common]
GPIB_control=0
; Device of the handset's diagnostic port; ComPort of DEMO_config.txt fills the %d.
DiagPortPattern=/dev/ttyUSB%d

[DEMO]
ModelName=DEMO-1
SNType=HEX
MEIDlenth=14
StationNo=3
AutoAllocateMEID=0
PrintLabel=0
Print15DigitMEID=0
VBATCalEnable=0
VbatADCChannel=0
StandardLowVBATADC=0
StandardHighVBATADC=0
SetNormalMode=0
VersionControl=0
OffCurrentLowlimit=0
OffCurrentHighlimit=200
PowerOnCurrentLowLimit=20
PowerOnCurrentHighLimit=300
PowerOn_Press_Time=3
PowerOn_Delay_Time=2
VChargerTest=0
VChargeCurr_Lowlimit=100
VChargeCurr_Highlimit=900
RTCTest=0
ConnectServer=0
Language=ENGLISH
AutoBackupData=0
SPC=000000
INI

[ -e "$product/DEMO_config.txt" ] || cat > "$product/DEMO_config.txt" <<'TXT'
ComPort=0
SNLength=16
SoftwareVersion=DEMO_SW_1.0
LineNo=L01
MFGID=DEMO
GPIBCardNo=0
GPIB_Address=5
SNPrefix=DM
ServerName=localhost
UserID=station
Password=
TXT

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "The station window needs a display: run this from a desktop session (DISPLAY or WAYLAND_DISPLAY set)." >&2
    exit 1
fi
echo "Station folder: $station"
exec "$station/MEID"
