#!/usr/bin/env bash
# Starts the real program under a virtual X server with a generated wave file, waits for its
# window, takes a screenshot and checks that the program still runs.
# Usage: smoke-gui.sh [PROGRAM] [SCREENSHOT.png]. Exit 77 when no virtual X server is installed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$top/build/gui/faceton}
shot=${2:-$top/build/smoke-gui.png}

for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "smoke-gui: $tool fehlt, Test übersprungen" >&2; exit 77; }
done
[ -x "$program" ] || { echo "smoke-gui: $program nicht gefunden" >&2; exit 1; }

work=$(mktemp -d)
server=""
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A 2-second stereo wave file: 44-byte header, then a 16-bit sine.
python3 - "$work/Aufnahme.wav" <<'PY'
import math, struct, sys
rate, seconds = 44100, 2
frames = b"".join(struct.pack("<hh", int(12000 * math.sin(2 * math.pi * 440 * i / rate)),
                  int(8000 * math.sin(2 * math.pi * 660 * i / rate))) for i in range(rate * seconds))
with open(sys.argv[1], "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 36 + len(frames)) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 2, rate, rate * 4, 4, 16) + b"data" + struct.pack("<I", len(frames)) + frames)
PY

# A free display number.
display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "smoke-gui: kein freies Display" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
server=$!
export DISPLAY=$display
for _ in $(seq 1 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

mkdir -p "$work/config" "$work/runtime" "$work/temp"
chmod 700 "$work/runtime"
printf '[kavixpaths]\nTempPath=%s\n' "$work/temp" >"$work/config/Sonavel.ini"
FACETON_CONFIG_DIR="$work/config" XDG_RUNTIME_DIR="$work/runtime" FACETON_AUDIO=null QT_QPA_PLATFORM=xcb \
  "$program" "$work/Aufnahme.wav" >"$work/app.log" 2>&1 &
app=$!

window=""
# A loaded machine (a parallel test run) can take a while to show the first window.
for _ in $(seq 1 600); do
  window=$(xdotool search --name "Faceton - \[Aufnahme.wav\]" 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "smoke-gui: kein Fenster 'Faceton - [Aufnahme.wav]' erschienen" >&2
  cat "$work/app.log" >&2
  exit 1
fi
xdotool windowfocus "$window" 2>/dev/null || true
sleep 1.5
mkdir -p "$(dirname "$shot")"
import -window root "$shot"
[ -s "$shot" ] || { echo "smoke-gui: keine Bildschirmaufnahme" >&2; exit 1; }
if ! kill -0 "$app" 2>/dev/null; then
  echo "smoke-gui: das Programm läuft nicht mehr" >&2
  cat "$work/app.log" >&2
  exit 1
fi
echo "smoke-gui: Fenster $window, Bild $shot"
