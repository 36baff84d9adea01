#!/usr/bin/env bash
# Sets up, builds (Release) and runs the program against the bundled exchange simulator, which
# listens on 127.0.0.1 (interactive port $ZOVA_SIM_PORT, default 17000) and sends its broadcast to
# a multicast group on the loopback interface. The simulator stops when the program ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" release
bin="$root/build/release"

scenarios=()
for f in "$root"/tools/hostsim/scenarios/*.txt; do scenarios+=(--scenario "$f"); done
"$bin/tools/hostsim/zova-hostsim" --port "${ZOVA_SIM_PORT:-17000}" \
  --group 239.255.10.1 --broadcast-port 18000 "${scenarios[@]}" &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
"$bin/app/zova-cds" "$@"
