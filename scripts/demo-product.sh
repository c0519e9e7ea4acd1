#!/usr/bin/env bash
# Lays out the demo product DEMO in a station folder, each file only when it is missing:
# cfg.cfg naming it, and config/DEMO/ with its system settings file, product configuration
# file and label template. The simulated handset is expected at <folder>/sim/ttyDIAG0 and the
# simulated supply (an Agilent 66309D) on loopback port 5025; the MEID is allocated from the
# pool in the folder's line.db (the Start button), or typed in with --stand-alone.
#
#   scripts/demo-product.sh FOLDER [--seen-as PATH] [--supply-port N] [--stand-alone]
#
# --seen-as names the folder as the station sees it, for a folder inside another root.
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: demo-product.sh FOLDER [--seen-as PATH] [--supply-port N] [--stand-alone]" >&2; exit 2; }
station=$1
shift
seen=$station
port=5025
allocate=1
while [ $# -gt 0 ]; do
    case "$1" in
        --seen-as) seen=$2; shift 2 ;;
        --supply-port) port=$2; shift 2 ;;
        --stand-alone) allocate=0; shift ;;
        *) echo "demo-product.sh: unknown option $1" >&2; exit 2 ;;
    esac
done

product="$station/config/DEMO"
mkdir -p "$product"
[ -e "$station/cfg.cfg" ] || printf 'CurrentProductName=DEMO\n' > "$station/cfg.cfg"

[ -e "$product/DEMO_system.ini" ] || cat > "$product/DEMO_system.ini" <<INI
; System settings of the demo product. The MEID allocated from the pool of the
; production database: ConnectServer=1, AutoAllocateMEID=1, the Start button.
; Stand-alone writing (the MEID typed, Enter): ConnectServer=0 and AutoAllocateMEID=0;
; scanned writing (the MEID typed, Enter, checked against the database): ConnectServer=1
; and AutoAllocateMEID=0.
[Common]
GPIB_control=1
; Device of the handset's diagnostic port; ComPort of DEMO_config.txt fills the %d.
; The demo's simulated handset sits here; a real one is /dev/ttyUSB%d.
DiagPortPattern=$seen/sim/ttyDIAG%d
; Folder of the local MEID store.
MEIDStoreDir=$seen/MEIDStore
; The label printer: each label is written to this file of the station folder.
LabelPrinter=file:label-printer.txt

[VISA]
; The supply of GPIBCardNo 0, GPIB_Address 5 is the simulated one on loopback.
GPIB0::5::0::INSTR=TCPIP0::127.0.0.1::$port::SOCKET

[DEMO]
ModelName=MEIDSIM
SNType=HEX
MEIDlenth=14
StationNo=3
AutoAllocateMEID=$allocate
PrintLabel=0
Print15DigitMEID=0
VBATCalEnable=0
VbatADCChannel=0
StandardLowVBATADC=0
StandardHighVBATADC=0
SetNormalMode=0
VersionControl=1
OffCurrentLowlimit=10
OffCurrentHighlimit=100
PowerOnCurrentLowLimit=20
PowerOnCurrentHighLimit=80
PowerOn_Press_Time=1
PowerOn_Delay_Time=0
VChargerTest=0
VChargeCurr_Lowlimit=100
VChargeCurr_Highlimit=900
RTCTest=0
ConnectServer=$allocate
Language=ENGLISH
AutoBackupData=0
SPC=000000
INI

[ -e "$product/DEMO_config.txt" ] || cat > "$product/DEMO_config.txt" <<'TXT'
ComPort=0
SNLength=16
SoftwareVersion=SIM_V1.00
LineNo=L01
MFGID=DEMO
GPIBCardNo=0
GPIB_Address=5
SNPrefix=DM
ServerName=sqlite:line.db
UserID=station
Password=
TXT

[ -e "$product/label_DEMO.txt" ] || cat > "$product/label_DEMO.txt" <<'TXT'
<PROJECT> <MODEL>
MEID    <MEID>
MEID15  <MEIDC>
SN      <SN>
Date    <YYYY>-<MM>-<DD>  code <Y><M><D>
TXT

