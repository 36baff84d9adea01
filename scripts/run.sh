#!/usr/bin/env bash
# Sets up, builds (Release) and runs the program against the bundled exchange simulator, which
# listens on 127.0.0.1 (interactive port $ZOVA_SIM_PORT, default 17000) and sends its broadcast to
# a multicast group on the loopback interface. The simulator stops when the program ends.
#
# A user without a settings file gets one whose connection configuration ("Simulator", the
# default of the CD market) points at the simulator; a settings file of the user's own is left
# as it is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
port=${ZOVA_SIM_PORT:-17000}
group=239.255.10.1
broadcast_port=18000

# The settings file, as the program finds it.
settings=${ZOVA_REGISTRY:-${XDG_CONFIG_HOME:-$HOME/.config}/zova-cds/registry.reg}

write_simulator_settings() {
  local key='HKEY_CURRENT_USER\SOFTWARE\QXEIL\ZovaCD-PLW'
  mkdir -p "$(dirname "$settings")"
  # Written beside it and moved into place, so that a half-written file is never read.
  cat >"$settings.new" <<REG
Windows Registry Editor Version 5.00

[$key]
"DefaultMarket"="CD"

[$key\\Application Settings]
"CMDefault"=""
"CDDefault"="Simulator"
"CM User ID"=""
"CM Member ID"=""
"CD User ID"=""
"CD Member ID"=""

[$key\\Application Settings\\Simulator]
"Market"="CD"
"KeyBoard"="IBM PS/2"
"LocalAddress"="ZOVA-WS-0001"
"LocalIPAddress"="127.0.0.1"
"LogDrive"="D"
"ReportDrive"="D"
"InteractiveAddress"=""
"InteractiveCallData"=""
"InteractiveProtocol"="TCP"
"EiconServerName"=""
"KDSPort"=""
"KDSIPAddress"=""
"Interactive IP Address"="127.0.0.1"
"Interactive TCP Port"="$port"
"PrimaryMarketProtocol"="UDP"
"PrimaryMarketAddressUDP"="$group"
"PrimaryMarketCallDataUDP"="$broadcast_port"
"SecondaryMarketProtocol"="UDP"
"SecondaryMarketAddressUDP"="$group"
"SecondaryMarketCallDataUDP"="$broadcast_port"

[$key\\User Settings]

REG
  mv "$settings.new" "$settings"
  echo "run: settings for the simulator written to $settings"
}

# Drive D holds what an installation puts there: in the database folder the common database's
# schema in its own folder and the schema new users' databases are made from in INITIAL; the
# data folder with its colour-scheme folder, which a first logon saves the user's scheme into
# before it makes the user's own folders. A schema already there is left as it is.
install_data_folders() {
  local drive=${ZOVA_DRIVES:-${XDG_DATA_HOME:-$HOME/.local/share}/zova-cds/drives}/D
  local db=$drive/ZOVACDDB-PLW
  mkdir -p "$db/ComZovaCDDB" "$db/INITIAL" "$drive/ZovaCDData-PLW/Colour"
  [[ -e "$db/ComZovaCDDB/ComZovaCDDB.dbd" ]] || cp "$root/resources/db/ComZovaCDDB.dbd" "$db/ComZovaCDDB/"
  [[ -e "$db/INITIAL/IdvZovaCDDB.dbd" ]] || cp "$root/resources/db/IdvZovaCDDB.dbd" "$db/INITIAL/"
}

"$root/scripts/setup.sh"
"$root/scripts/build.sh" release
bin="$root/build/release"
[[ -e "$settings" ]] || write_simulator_settings
install_data_folders

# The scenarios of the exchange as a dealer meets it, as its list names them.
scenarios=()
while read -r f; do
  [[ -z "$f" || "$f" == \#* ]] || scenarios+=(--scenario "$root/tools/hostsim/scenarios/$f")
done <"$root/tools/hostsim/exchange.list"
"$bin/tools/hostsim/zova-hostsim" --port "$port" \
  --group "$group" --broadcast-port "$broadcast_port" "${scenarios[@]}" \
  --logon "$root/tools/hostsim/logon/logon.txt" &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
"$bin/app/zova-cds" "$@"
