#!/usr/bin/env bash
# fuzz.sh [<harness> [<seconds> [libFuzzer options...]]]: builds the fuzz harnesses of fuzz/ with
# clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) into build/fuzz, writes their
# seed corpora into build/fuzz/seeds/, and runs one harness (replies, window_replies, broadcast,
# theme_frames, reports, xot, chart_history or index_picture; each in turn when none is named)
# for the given time (default 300 s) on one job.
# Crashes and their inputs are left in build/fuzz/findings/<harness>/. Needs the Debian packages
# clang and libclang-rt-14-dev.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/fuzz"
for tool in clang clang++; do
  command -v "$tool" >/dev/null || { echo "fuzz.sh: apt-get install clang libclang-rt-14-dev" >&2; exit 1; }
done
args=(-G Ninja -S "$root" -B "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" -DZOVA_TESTS=ON -DZOVA_SANITIZE=ON
  -DZOVA_FUZZ=ON)
if command -v ccache >/dev/null; then
  launcher="env;CCACHE_BASEDIR=$root;CCACHE_NOHASHDIR=true"
  launcher+=";CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;ccache"
  args+=("-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher" "-DCMAKE_C_COMPILER_LAUNCHER=$launcher")
fi
cmake "${args[@]}" >/dev/null
cmake --build "$dir" --parallel "${ZOVA_JOBS:-$(nproc)}" --target fuzz_replies fuzz_window_replies fuzz_broadcast fuzz_theme_frames fuzz_reports fuzz_xot fuzz_chart_history fuzz_index_picture fuzz_seeds
"$dir/fuzz/fuzz_seeds" "$dir/seeds"

harnesses=(replies window_replies broadcast theme_frames reports xot chart_history index_picture)
[[ $# -gt 0 ]] && { harnesses=("$1"); shift; }
seconds=${1:-300}
[[ $# -gt 0 ]] && shift
export QT_QPA_PLATFORM=offscreen
# The fixtures' databases live in a temporary folder: in memory where there is room for it.
[[ -z "${TMPDIR:-}" && -d /dev/shm ]] && export TMPDIR=/dev/shm
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/fuzz/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for harness in "${harnesses[@]}"; do
  corpus="$dir/corpus/$harness"
  findings="$dir/findings/$harness"
  mkdir -p "$corpus" "$findings"
  seeds=()
  for s in "$dir/seeds/$harness" "$root/fuzz/seeds/$harness"; do [[ -d "$s" ]] && seeds+=("$s"); done
  # A window's reply is one message block long at most: its selector byte and 1,024 bytes.
  max_len=8192
  [[ $harness == window_replies ]] && max_len=1025
  (cd "$findings" && "$dir/fuzz/fuzz_$harness" -max_total_time="$seconds" -max_len=$max_len \
    -timeout=30 -artifact_prefix="$findings/" "$@" "$corpus" "${seeds[@]}")
done
