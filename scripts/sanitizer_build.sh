#!/usr/bin/env bash
# Configures and builds the sanitizer build (build-asan): clang with
# AddressSanitizer and UBSan, and libFuzzer's coverage, so that it holds the
# fuzz targets too. Arguments go to the build (for example --target duster_fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
compiler=clang++-14
# A build-asan of another compiler (an older g++ one) is configured afresh:
# CMake would drop the options below along with its cache.
if [ -f build-asan/CMakeCache.txt ] && ! grep -q "^CMAKE_CXX_COMPILER:.*=.*$compiler\$" build-asan/CMakeCache.txt; then
  rm -rf build-asan/CMakeCache.txt build-asan/CMakeFiles
fi
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DDUSTER_SANITIZE=ON -DDUSTER_BENCH=OFF \
  -DCMAKE_CXX_COMPILER="$compiler" > /dev/null
cmake --build build-asan -j"$(nproc)" "$@"
