#!/usr/bin/env bash
# bench.sh [name [benchmark options...]]: builds the benchmarks in a Release build (build/bench)
# and runs bench_<name> (bench/<name>.cpp) with the options given, or every benchmark when no
# name is given. The figures worth reporting come from here, never from the Debug test build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
names=()
if [[ $# -gt 0 ]]; then
  names=("$1")
  shift
else
  for list in "$root"/bench/*.cmake; do names+=("$(basename "$list" .cmake)"); done
fi
for name in "${names[@]}"; do
  [[ -f "$root/bench/$name.cmake" ]] || { echo "bench: no benchmark named $name" >&2; exit 2; }
done
"$root/scripts/setup.sh"
"$root/scripts/build.sh" bench "${names[@]/#/bench_}"
for name in "${names[@]}"; do
  "$root/build/bench/bench/bench_$name" "$@"
done
