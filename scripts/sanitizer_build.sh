#!/usr/bin/env bash
# Configures and builds the sanitizer build (build-asan): clang with
# AddressSanitizer and UBSan, and libFuzzer's coverage, so that it holds the
# fuzz targets too. Arguments go to the build (for example --target duster_fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DDUSTER_SANITIZE=ON -DDUSTER_BENCH=OFF \
  -DCMAKE_CXX_COMPILER=clang++-14 > /dev/null
cmake --build build-asan -j"$(nproc)" "$@"
