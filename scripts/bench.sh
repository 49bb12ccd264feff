#!/usr/bin/env bash
# Builds and runs the benchmarks on an X server of their own; extra arguments
# go to the benchmark program (e.g. --benchmark_filter=Base64).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DBENRI_BUILD_BENCH=ON
exec "$root/tests/run-under-xvfb.sh" "$root/build/bench/benri_bench" --benchmark_color=false "$@"
