#!/usr/bin/env bash
# Installs what is missing, builds the program, its tests and benchmarks, and
# runs every test: once in a normal build, once under AddressSanitizer and
# UndefinedBehaviorSanitizer, then each fuzzer for a bounded time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

echo "== build and test"
"$root/scripts/build.sh" "$root/build" -DBENRI_BUILD_BENCH=ON
(cd "$root/build" && ctest -j2 --output-on-failure --timeout 600)

echo "== build and test under the sanitizers"
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBENRI_SANITIZE=ON >/dev/null
cmake --build "$root/build-asan" -j2
(cd "$root/build-asan" && ctest -j2 --output-on-failure --timeout 900)

echo "== fuzz"
"$root/scripts/fuzz.sh" "${BENRI_FUZZ_SECONDS:-30}"
