#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program's window; a file named on the command
# line opens as the source of the first document window.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/build.sh" >&2
exec "$top/build/gui/faceton" "$@"
