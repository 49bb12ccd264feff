#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
# Usage: scripts/fuzz.sh [SECONDS_EACH]   (default 30)
# Inputs that fail are kept in build-fuzz/findings/<target>/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBENRI_BUILD_FUZZERS=ON -DBENRI_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2

passed=0
failed=0
for target in "$root"/fuzz/corpus/*/; do
  name=$(basename "$target")
  corpus="$build/corpus/$name"
  findings="$build/findings/$name"
  mkdir -p "$corpus" "$findings"
  cp -n "$target"/* "$corpus"/ 2>/dev/null || true
  if "$build/fuzz/$name" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 -print_final_stats=0 \
       -artifact_prefix="$findings/" "$corpus" >"$build/$name.log" 2>&1; then
    echo "fuzz $name: $(grep -E '^Done' "$build/$name.log" | tail -n1)"
    passed=$((passed + 1))
  else
    echo "fuzz $name: FAILED; see $build/$name.log and $findings" >&2
    tail -n 40 "$build/$name.log" >&2
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
