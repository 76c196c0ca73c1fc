#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers) into
# build-fuzz/ and runs each for SECONDS (default 60) on its corpus in fuzz/corpus/<target>/.
# New inputs the run finds go to a scratch folder, so the committed corpora stay small.
# Exits non-zero when a target finds a fault; the input that shows it is left in build-fuzz/.
set -euo pipefail
seconds=${1:-60}
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh" --fuzz
build="$top/build-fuzz"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFACETON_BUILD_FUZZ=ON -DFACETON_BUILD_GUI=OFF -DFACETON_BUILD_TESTS=OFF -DFACETON_BUILD_BENCH=OFF >/dev/null
targets=()
for src in "$top"/fuzz/fuzz_*.cpp; do
  targets+=("$(basename "$src" .cpp)")
done
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

status=0
for t in "${targets[@]}"; do
  scratch="$build/corpus/$t"
  mkdir -p "$scratch" "$top/fuzz/corpus/$t"
  echo "== $t: $seconds s"
  # The peak file's header alone is 26 020 bytes, more than the default input length.
  if ! (cd "$build" && "$build/fuzz/$t" -max_total_time="$seconds" -max_len=32768 -print_final_stats=1 \
      "$scratch" "$top/fuzz/corpus/$t" 2>"$build/$t.log"); then
    status=1
    tail -n 60 "$build/$t.log"
  fi
  grep -E '^stat::number_of_executed_units|^Done' "$build/$t.log" || true
done
exit $status
