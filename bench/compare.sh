#!/usr/bin/env bash
# Whole-process comparisons on one 10-minute 44.1 kHz stereo 16-bit file: each of our filters
# through faceton-cli against the counterpart of sox or ffmpeg, timed side by side with
# hyperfine, plus the peak memory of each run.
# Usage: bash bench/compare.sh [build-dir]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
cli=$build/faceton-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export FACETON_CONFIG_DIR=$work/config
mkdir -p "$FACETON_CONFIG_DIR"

in=$work/in.wav
# Music-like test signal: two tones, noise and sparse clicks, so every filter has work to do.
sox -n -r 44100 -b 16 -c 2 "$in" synth 600 sine 220 sine 330 whitenoise vol 0.3 2>/dev/null

compare() {  # name, our command, their command
    echo "== $1"
    hyperfine --warmup 1 --runs 3 -N --export-markdown "$work/$1.md" \
        -n faceton "$2" -n other "$3" >/dev/null 2>&1 || { echo "   (failed)"; return; }
    grep -E '^\| `' "$work/$1.md" | sed 's/^/   /'
    for cmd in "$2" "$3"; do
        /usr/bin/time -f "   peak memory %M KiB: ${cmd%% *} ..." $cmd >/dev/null 2>>"$work/mem.txt" || true
        tail -n 1 "$work/mem.txt"
    done
}

f() { echo "$cli filter $1 $in -o $work/out-$1.wav $2"; }
compare highpass "$(f highpass '--set freq=1000')" "sox $in $work/sox-hp.wav highpass 1000"
compare equalizer "$(f eq '--set band1000=25')" "sox $in $work/sox-eq.wav equalizer 1000 1q 6"
compare reverb "$(f reverb '')" "sox $in $work/sox-rv.wav reverb"
compare speed "$(f speed '--set start=5000,target=5000')" "sox $in $work/sox-sp.wav speed 1.5"
compare impulse "$(f impulse '')" "ffmpeg -nostdin -y -loglevel error -i $in -af adeclick $work/ff-dc.wav"
compare impulse-1thread "$(f impulse '')" "ffmpeg -nostdin -y -loglevel error -filter_threads 1 -i $in -af adeclick $work/ff-dc1.wav"
compare continuous "$(f continuous "--noise 0:1764000")" "ffmpeg -nostdin -y -loglevel error -i $in -af afftdn $work/ff-dn.wav"
compare continuous-1thread "$(f continuous "--noise 0:1764000")" "ffmpeg -nostdin -y -loglevel error -filter_threads 1 -i $in -af afftdn $work/ff-dn1.wav"
