#!/usr/bin/env bash
# Sets up, builds and runs every test. Prints the wall time of the build; CTest's summary of the
# tests comes last.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
start=$(date +%s)
"$root/scripts/build.sh" test
echo "build: $(($(date +%s) - start)) s"
export QT_QPA_PLATFORM=offscreen
# A test process is short: a quarantine of 16 MB of freed blocks (not 256) still catches a use
# after free, without mapping fresh memory for nearly every allocation (a logon's password digest
# alone allocates 1.2 million times), which took half of the tests' time.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:quarantine_size_mb=16}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec ctest --test-dir "$root/build/test" --parallel "${ZOVA_JOBS:-$(nproc)}" --output-on-failure --timeout 600
