#!/usr/bin/env bash
# Builds and runs the restoration quality benchmark: real speech and music with known damage,
# repaired by our filters and by sox's and ffmpeg's, scored against the clean original.
# A full run takes a few minutes on two cores. Extra arguments go to bench_quality
# (--keep keeps the work folder, --anlmdn adds ffmpeg's slow non-local-means denoiser, --only hiss runs one table).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh" --bench
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target faceton-cli bench_quality
"$top/build/bench/quality/bench_quality" --cli "$top/build/faceton-cli" "$@"
