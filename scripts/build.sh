#!/usr/bin/env bash
# build.sh <release|test|bench> [target...]: configures and builds into build/<kind>, every
# target or the ones named. The test build is Debug; under CI (CI=true) it also runs
# AddressSanitizer and UndefinedBehaviorSanitizer with warnings as errors. ZOVA_SANITIZE=1 asks
# for the same locally. The bench build is a Release build of the benchmarks (scripts/bench.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:?release, test or bench}
shift
dir="$root/build/$kind"
args=(-G Ninja -S "$root" -B "$dir")
# The compiler cache takes paths from the checkout's root, so that every clone of the tree on
# the machine (CI's among them) reuses what another compiled. A build compiles file by file when
# the cache holds this kind of build of the tree compiled so (a stamp in the cache's folder, left
# by such a build that finished), and otherwise (a fresh machine, an emptied cache, ccache missing
# or CCACHE_DISABLE set) in batches (cmake/Zova.cmake), in about a third of the time of compiling
# the files one by one into an empty cache. A build folder keeps the way it was configured with.
# The kinds of build whose objects differ each have their own stamp: CI's test build (sanitizers,
# line tables only), a sanitized one with full debug information, a plain one.
flavour=$kind
if [[ "$kind" == test && "${CI:-}" == true ]]; then
  flavour=test-ci
elif [[ "$kind" == test && "${ZOVA_SANITIZE:-}" == 1 ]]; then
  flavour=test-sanitized
fi
launcher= stamp=
if command -v ccache >/dev/null && [[ "$(ccache --get-config=disable 2>/dev/null)" != true ]]; then
  launcher="env;CCACHE_BASEDIR=$root;CCACHE_NOHASHDIR=true"
  launcher+=";CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;ccache"
  stamp="$(ccache --get-config=cache_dir)/zova-$flavour-by-file"
fi
unity=$(sed -n 's/^ZOVA_UNITY:BOOL=//p' "$dir/CMakeCache.txt" 2>/dev/null || true)
if [[ -z "$unity" ]]; then
  unity=ON
  [[ -n "$stamp" && -e "$stamp" ]] && unity=OFF
fi
# A batch missing from the cache is compiled once, not first run through the preprocessor for a
# key as well (ccache's depend mode keys it on the headers the compiler names): a batch that
# the cache does not hold is the rule in this mode.
[[ "$unity" == ON && -n "$launcher" ]] && launcher=${launcher/%;ccache/;CCACHE_DEPEND=true;ccache}
args+=("-DZOVA_UNITY=$unity")
args+=("-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher" "-DCMAKE_C_COMPILER_LAUNCHER=$launcher")
case "$kind" in
  release) args+=(-DCMAKE_BUILD_TYPE=Release -DZOVA_TESTS=OFF) ;;
  bench) args+=(-DCMAKE_BUILD_TYPE=Release -DZOVA_TESTS=ON) ;;
  test)
    args+=(-DCMAKE_BUILD_TYPE=Debug -DZOVA_TESTS=ON)
    if [[ "${CI:-}" == true || "${ZOVA_SANITIZE:-}" == 1 ]]; then
      args+=(-DZOVA_SANITIZE=ON -DZOVA_WERROR=ON)
    fi
    # CI's debug information is the line tables (-g1): enough for the sanitizers' stack traces,
    # compiled about a tenth faster than with the full information a debugger wants (-g).
    debug=-g
    [[ "${CI:-}" == true ]] && debug=-g1
    args+=("-DCMAKE_C_FLAGS_DEBUG=$debug" "-DCMAKE_CXX_FLAGS_DEBUG=$debug") ;;
  *) echo "build.sh: unknown kind $kind" >&2; exit 2 ;;
esac
cmake "${args[@]}" >/dev/null
targets=()
[[ $# -gt 0 ]] && targets=(--target "$@")
cmake --build "$dir" --parallel "${ZOVA_JOBS:-$(nproc)}" "${targets[@]}"
# Only a build of every target says that the cache holds the tree.
if [[ "$unity" == OFF && -n "$stamp" && $# -eq 0 ]]; then
  mkdir -p "$(dirname "$stamp")" && touch "$stamp"
fi
