#!/usr/bin/env bash
# The second CI stage, after the test run: the whole test suite in a debug build with the
# address and undefined-behaviour sanitizers, every fuzz target for 60 s, and a format check of
# the C++ lines the last commit changed (lines nobody touched are not held to the format).
# Prints each step's duration; exits non-zero when any step fails.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top" || exit 1
status=0

step() {
  local name=$1
  shift
  local begin=$SECONDS
  echo "== $name"
  if "$@"; then
    echo "== $name: passed in $((SECONDS - begin)) s"
  else
    echo "== $name: FAILED after $((SECONDS - begin)) s"
    status=1
  fi
}

sanitized_tests() {
  local build="$top/build-asan"
  local flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFACETON_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" >/dev/null &&
  cmake --build "$build" -j"$(nproc)" &&
  (cd "$build" && QT_QPA_PLATFORM=offscreen \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --output-on-failure -j"$(nproc)")
}

format_check() {
  # Only the lines the last commit changed are held to the format: much of the older code
  # predates the format file, and a check must not fail on lines nobody touched.
  # (A first commit has nothing to compare with.)
  if ! git rev-parse -q --verify HEAD~1 >/dev/null; then
    echo "no previous commit here (a first or a shallow single commit): nothing to compare"
    return 0
  fi
  local failed=0 checked=0 f
  while IFS= read -r f; do
    [ -f "$f" ] || continue
    local lines=()
    # Hunk headers "@@ -a,b +c,d @@": d new lines from c on (d = 0: only removals).
    while IFS= read -r range; do
      lines+=("--lines=$range")
    done < <(git diff -U0 HEAD~1 HEAD -- "$f" |
      sed -nE 's/^@@ -[0-9,]+ \+([0-9]+)(,([0-9]+))? @@.*/\1 \3/p' |
      awk '{ n = ($2 == "") ? 1 : $2; if (n > 0) print $1 ":" $1 + n - 1 }')
    [ ${#lines[@]} -eq 0 ] && continue
    checked=$((checked + 1))
    clang-format --dry-run -Werror --style=file "${lines[@]}" "$f" || failed=1
  done < <(git diff --name-only --diff-filter=d HEAD~1 HEAD -- '*.cpp' '*.h')
  echo "$checked changed C++ files checked"
  return $failed
}

total=$SECONDS
step "packages" bash scripts/install-deps.sh --ci
step "tests with sanitizers" sanitized_tests
step "fuzz targets" bash scripts/fuzz.sh 60
step "format" format_check
echo "== all checks: $((SECONDS - total)) s"
exit $status
