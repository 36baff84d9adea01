# shellcheck shell=bash
# Sourced, not run: what the run command (scripts/run.sh) and the road test through a real X
# server (tests/app/xkeys/keyboard_road.sh) both set up for the program and the bundled exchange
# simulator: the connection settings that point at the simulator, the data folders of drive D,
# and the simulator's exchange. The caller sets `root`, the source tree.
: "${root:?the source tree}"

product='HKEY_CURRENT_USER\SOFTWARE\QXEIL\ZovaCD-PLW'

# Reads settings (registry-export text, whose key and value names compare without case) and
# decides as the program's start-up does whether they hold a usable configuration of the CD
# market: the "Application Settings" and "User Settings" keys, DefaultMarket "CD" and a
# CDDefault naming a configuration key. When they do it prints nothing and exits 10, unless that
# configuration is the simulator's own ("Simulator") and names other ports than this run's
# simulator listens on (SIM_PORT, SIM_BROADCAST_PORT); when the text is no settings file it
# exits 11. Else it prints the settings with DefaultMarket "CD" and
# CDDefault "Simulator", without the key "Simulator" (written afresh after them) and with the
# "User Settings" key, every other line as it was.
edit_settings() {
  PRODUCT=$product awk '
    function unquote(text,   out, i, c) {
      if (substr(text, 1, 1) != "\"") return "\n" # not a plain text: equal to no name
      out = ""
      for (i = 2; i <= length(text); i++) {
        c = substr(text, i, 1)
        if (c == "\\") c = substr(text, ++i, 1)
        else if (c == "\"") return out
        out = out c
      }
      return "\n"
    }
    function exists(path,   k) {
      for (k in keys) if (k == path || index(k, path "\\") == 1) return 1
      return 0
    }
    function named(text, name) { return index(tolower(text), "\"" name "\"=") == 1 }
    BEGIN {
      product = tolower(ENVIRON["PRODUCT"]); app = product "\\application settings"
      users = product "\\user settings"; simulator = app "\\simulator"
    }
    {
      sub(/\r$/, "")
      if (NR == 1) sub(/^\357\273\277/, "")
      text[NR] = $0
      if (more) { # the next line of a value in hex
        drop[NR] = drop[NR - 1]
      } else if ($0 ~ /^\[.*\]$/) {
        key = tolower(substr($0, 2, length($0) - 2))
        keys[key] = 1
        drop[NR] = (key == simulator)
      } else if (key == product && named($0, "defaultmarket")) {
        market = unquote(substr($0, 17))
        drop[NR] = 1
      } else if (key == app && named($0, "cddefault")) {
        config = unquote(substr($0, 13))
        drop[NR] = 1
      } else {
        drop[NR] = (key == simulator)
        if (key == simulator && named($0, "interactive tcp port"))
          simPort = unquote(substr($0, 24))
        if (key == simulator && named($0, "primarymarketcalldataudp"))
          simBroadcastPort = unquote(substr($0, 28))
      }
      more = $0 !~ /^\[/ && $0 ~ /\\$/
    }
    END {
      stale = tolower(config) == "simulator" && (simPort != ENVIRON["SIM_PORT"] ||
        simBroadcastPort != ENVIRON["SIM_BROADCAST_PORT"])
      if (exists(app) && exists(users) && market == "CD" && config != "" &&
          exists(app "\\" tolower(config)) && !stale)
        exit 10
      if (NR > 0 && text[1] != "Windows Registry Editor Version 5.00") exit 11
      print "Windows Registry Editor Version 5.00"
      for (i = 2; i <= NR; i++) {
        if (drop[i]) continue
        print text[i]
        if (text[i] !~ /^\[/) continue
        key = tolower(substr(text[i], 2, length(text[i]) - 2))
        if (key == product && !marketDone++) print "\"DefaultMarket\"=\"CD\""
        if (key == app && !configDone++) print "\"CDDefault\"=\"Simulator\""
      }
      if (NR < 2) print ""
      if (!marketDone) printf "[%s]\n\"DefaultMarket\"=\"CD\"\n\n", ENVIRON["PRODUCT"]
      if (!configDone)
        printf "[%s\\Application Settings]\n\"CDDefault\"=\"Simulator\"\n\n", ENVIRON["PRODUCT"]
      if (!exists(users)) printf "[%s\\User Settings]\n\n", ENVIRON["PRODUCT"]
    }' "$@"
}

# write_simulator_settings <settings file> <interactive port> <broadcast group> <broadcast port>
# [chart-history port] [XOT port]:
# settings without a usable configuration of the CD market (a missing file among them) get the
# simulator's, "Simulator", as the CD market's default; every other key and value in them stays
# as it is. So do settings whose "Simulator" names another port than this run's (the simulator
# moved with ZOVA_SIM_PORT). Settings with a usable configuration of their own are left alone.
write_simulator_settings() {
  local settings=$1 port=$2 group=$3 broadcast_port=$4 kds_port=${5:-} xot_port=${6:-}
  local kds_address=
  [[ -n "$kds_port" ]] && kds_address=127.0.0.1
  # The X.25 server of the report download's call: the simulator's XOT peer.
  local xot_server=
  [[ -n "$xot_port" ]] && xot_server=127.0.0.1:$xot_port
  mkdir -p "$(dirname "$settings")"
  local current=/dev/null status=0
  [[ -e "$settings" ]] && current=$settings
  SIM_PORT=$port SIM_BROADCAST_PORT=$broadcast_port edit_settings "$current" >"$settings.new" ||
    status=$?
  case $status in
    0) ;;
    10) rm -f "$settings.new"; return ;;
    11) rm -f "$settings.new"
        echo "run: $settings is not a settings file; it is left as it is" >&2; exit 1 ;;
    *) rm -f "$settings.new"; exit "$status" ;;
  esac
  cat >>"$settings.new" <<REG
[$product\\Application Settings\\Simulator]
"Market"="CD"
"KeyBoard"="IBM PS/2"
"LocalAddress"="40010001"
"LocalIPAddress"="127.0.0.1"
"LogDrive"="D"
"ReportDrive"="D"
"InteractiveAddress"="40020001"
"InteractiveCallData"="ZOVA_CD"
"InteractiveProtocol"="TCP"
"EiconServerName"="$xot_server"
"KDSPort"="$kds_port"
"KDSIPAddress"="$kds_address"
"Interactive IP Address"="127.0.0.1"
"Interactive TCP Port"="$port"
"PrimaryMarketProtocol"="UDP"
"PrimaryMarketAddressUDP"="$group"
"PrimaryMarketCallDataUDP"="$broadcast_port"
"SecondaryMarketProtocol"="UDP"
"SecondaryMarketAddressUDP"="$group"
"SecondaryMarketCallDataUDP"="$broadcast_port"

REG
  # Moved into place whole, so that a half-written file is never read.
  mv "$settings.new" "$settings"
  echo "run: the simulator's connection configuration (\"Simulator\") written to $settings"
}

# Drive D holds what an installation puts there: in the database folder the common database's
# schema in its own folder and the schema new users' databases are made from in INITIAL; the
# data folder with its colour-scheme folder, which a first logon saves the user's scheme into
# before it makes the user's own folders; in its root the simulated exchange's master files, which
# the logon window's Upload loads. A schema or master file already there is left as it is.
# install_data_folders <drive D's folder>
install_data_folders() {
  local drive=$1
  local db=$drive/ZOVACDDB-PLW
  mkdir -p "$db/ComZovaCDDB" "$db/INITIAL" "$drive/ZovaCDData-PLW/Colour"
  [[ -e "$db/ComZovaCDDB/ComZovaCDDB.dbd" ]] || cp "$root/resources/db/ComZovaCDDB.dbd" "$db/ComZovaCDDB/"
  [[ -e "$db/INITIAL/IdvZovaCDDB.dbd" ]] || cp "$root/resources/db/IdvZovaCDDB.dbd" "$db/INITIAL/"
  local file
  for file in "$root"/tools/hostsim/master/*.txt; do
    [[ ! -e "$file" || -e "$drive/$(basename "$file")" ]] || cp "$file" "$drive/"
  done
}

# The market's state file on drive D, which one running simulator keeps: it holds a lock on
# "<file>.lock" and writes in it where it listens ("port 17000, process 4242").
market_state=simulated-exchange.state

# refuse_running_market <drive D's folder>: ends the command when a running simulator keeps the
# market's state file of this drive D, saying where that one listens.
refuse_running_market() {
  local lock=$1/$market_state.lock where
  [[ -e "$lock" ]] || return 0
  flock -n "$lock" true && return 0
  where=$(head -n 1 "$lock" 2>/dev/null || true)
  echo "run: the exchange simulator of another run command${where:+ ($where)} keeps" \
    "$1/$market_state; stop that one first (nothing was changed)" >&2
  exit 1
}

# simulator_exchange <drive D's folder>: fills the array `scenarios` with the simulator's
# --scenario arguments of the exchange as a dealer meets it, as its list names them, and the array
# `exchange` with them and the rest of the exchange: the logon script of its users and contracts,
# and its market, which keeps its numbers, book and trades on drive D beside the database that
# holds them, so that a restart never gives again a number the database holds.
simulator_exchange() {
  scenarios=()
  local f
  while read -r f; do
    [[ -z "$f" || "$f" == \#* ]] || scenarios+=(--scenario "$root/tools/hostsim/scenarios/$f")
  done <"$root/tools/hostsim/exchange.list"
  exchange=("${scenarios[@]}" --logon "$root/tools/hostsim/logon/logon.txt"
    --market "$1/$market_state")
}
