#!/usr/bin/env bash
# Sets up, builds (Release) and runs the program against the bundled exchange simulator, which
# listens on 127.0.0.1 (interactive port $ZOVA_SIM_PORT, default 17000; chart history on the port
# after it; X.25 calls over XOT, the report download's among them, on the port after that, calls
# to 40030001 getting the broadcast) and sends its broadcast to a multicast group on the loopback
# interface, on the port 1000 above the interactive one: users of one machine who choose apart
# ports (ZOVA_SIM_PORT=17100, say) run apart simulators. The simulator stops when the program
# ends.
#
# Settings without a usable connection configuration of the CD market (no settings file, or the
# defaults a first start writes) get one, "Simulator", which points at the simulator and is the
# CD market's default; every other key and value in them stays as it is. Settings with a usable
# configuration of their own are left as they are. The command ends with the program's status. A
# command whose drive D the simulator of another run command keeps ends at once, before it writes
# anything, naming where that one listens and its process.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
port=${ZOVA_SIM_PORT:-17000}
kds_port=$((port + 1))
xot_port=$((port + 2))
group=239.255.10.1
broadcast_port=$((port + 1000))

# The settings file, as the program finds it.
settings=${ZOVA_REGISTRY:-${XDG_CONFIG_HOME:-$HOME/.config}/zova-cds/registry.reg}
drive=${ZOVA_DRIVES:-${XDG_DATA_HOME:-$HOME/.local/share}/zova-cds/drives}/D
# shellcheck source=scripts/simulator.sh
source "$root/scripts/simulator.sh"
refuse_running_market "$drive"

"$root/scripts/setup.sh"
"$root/scripts/build.sh" release
bin="$root/build/release"
# The settings and the data folders hold the user's own data: theirs alone, as the program makes
# them.
umask 077
write_simulator_settings "$settings" "$port" "$group" "$broadcast_port" "$kds_port" "$xot_port"
install_data_folders "$drive"

simulator_exchange "$drive"
# The simulator's output goes to the terminal and to a file that tells when it listens. One that
# ends before (its state file on drive D kept by another run command's simulator, say) ends the
# command with its message and status, and the program does not start.
sim_out=$(mktemp)
"$bin/tools/hostsim/zova-hostsim" --port "$port" --kds-port "$kds_port" --xot-port "$xot_port" \
  --x25-broadcast 40030001 --group "$group" --broadcast-port "$broadcast_port" "${exchange[@]}" \
  > >(tee "$sim_out") &
sim=$!
trap 'kill $sim 2>/dev/null || true; rm -f "$sim_out"' EXIT
until grep -q '^interactive port' "$sim_out"; do
  if ! kill -0 "$sim" 2>/dev/null; then
    status=0
    wait "$sim" || status=$?
    echo "run.sh: the exchange simulator did not start (status $status)" >&2
    exit $((status ? status : 1))
  fi
  sleep 0.1
done
"$bin/app/zova-cds" "$@"
