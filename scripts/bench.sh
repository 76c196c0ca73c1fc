#!/usr/bin/env bash
# Builds and runs the benchmark programs (never part of the test run).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/build.sh" --bench
for b in "$top"/build/bench/bench_*; do
  [ -x "$b" ] && "$b" "$@"
done
