#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Faceton needs.
# Packages already present are skipped, so a second run costs nothing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libfftw3-dev
  portaudio19-dev libasound2-dev
  qt6-base-dev qt6-translations-l10n fonts-liberation2 ccache
  xvfb xauth xdotool imagemagick
  sox alsa-utils
  libmpg123-dev lame twolame ffmpeg
)
# Extra packages for the benchmark comparisons (scripts/bench.sh, scripts/bench-quality.sh); the
# quality benchmark takes its real recordings from an audiobook excerpt (speech) and a game's
# music track.
if [ "${1:-}" = "--bench" ]; then
  packages+=(ffmpeg hyperfine time pocketsphinx-testdata funnyboat)
fi
# Extra packages for the libFuzzer targets (scripts/fuzz.sh), and with the format checker for
# the second CI stage (scripts/ci-checks.sh).
if [ "${1:-}" = "--fuzz" ] || [ "${1:-}" = "--ci" ]; then
  packages+=(clang libclang-rt-14-dev)
fi
if [ "${1:-}" = "--ci" ]; then
  packages+=(clang-format git)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
