#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it: in a window when
# there is a display, headless otherwise. Arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"$(nproc)" --target dusterlings
args=("$@")
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  case " ${args[*]} " in *" --headless "*) ;; *) args=(--headless "${args[@]}") ;; esac
fi
exec build/dusterlings "${args[@]}"
