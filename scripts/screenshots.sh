#!/bin/sh
# Writes one PNG per filter dialog into DIR: each dialog opened over a real document (the
# continuous noise dialog with a noise sample taken), rendered offscreen.
# Usage: scripts/screenshots.sh DIR
set -eu
[ $# -eq 1 ] || { echo "Aufruf: $0 VERZEICHNIS" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FACETON_BUILD_DIR:-$root/build}"
[ -d "$build" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target test_gui_filters >/dev/null
mkdir -p "$1"
out=$(cd "$1" && pwd)
config=$(mktemp -d)
runtime=$(mktemp -d)
trap 'rm -rf "$config" "$runtime"' EXIT
QT_QPA_PLATFORM=offscreen FACETON_AUDIO=null FACETON_CONFIG_DIR="$config" XDG_RUNTIME_DIR="$runtime" \
    FACETON_SCREENSHOT_DIR="$out" "$build/tests/test_gui_filters" >/dev/null
missing=0
for name in CImpulseFilterDlg-impulse CHarmonicRejectDlg-harmonic CDynamicNoiseDlg-dynamic CDeclickDlg-declick CDehumDlg-dehum \
    CContinuousNoiseDlg-sampled CDenoiseDlg-sampled CIirFilterDlg-lowpass CIirFilterDlg-highpass CIirFilterDlg-bandpass \
    CIirFilterDlg-notch CGraphicEqDlg-eq CReverbDlg-reverb CSpeedDlg-speed CFileConversionDlg-convert \
    CMarkSilenceDlg CRunStatusDlg; do
    [ -s "$out/$name.png" ] || { echo "fehlt: $name.png" >&2; missing=1; }
done
ls "$out"/*.png
exit $missing
