#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the normal
# build (g++), then the same tests under AddressSanitizer and UBSan (clang),
# whose build also holds the fuzz targets, each run briefly from its seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs" --timeout 300)
if [ "${SKIP_SANITIZERS:-0}" != "1" ]; then
  bash scripts/sanitizer_build.sh
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$jobs" --timeout 600)
fi
