#!/usr/bin/env bash
# Runs the fuzz targets for longer than the test command does:
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET ...]
#
# Every target (or those named, as in fuzz/corpus/) runs for SECONDS (600 by
# default), as many at once as FUZZ_JOBS (default: the number of cores),
# from its seeds and what earlier runs found (build-asan/fuzz/corpus/NAME),
# going on past crashes. Each crash or hang is kept in
# build-asan/fuzz/crashes/NAME/, the output in build-asan/fuzz/logs/NAME.log.
# Replay one: build-asan/fuzz/fuzz_NAME FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=600
if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then seconds=$1; shift; fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for d in fuzz/corpus/*/; do targets+=("$(basename "$d")"); done
fi
bash scripts/deps.sh
bash scripts/sanitizer_build.sh --target duster_fuzz
out=build-asan/fuzz
jobs=${FUZZ_JOBS:-$(nproc)}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALL_PROXY=http://127.0.0.1:9 NO_PROXY=127.0.0.1,localhost
for t in "${targets[@]}"; do
  [ -d "fuzz/corpus/$t" ] || { echo "no target $t"; exit 2; }
  mkdir -p "$out/corpus/$t" "$out/crashes/$t" "$out/logs"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  echo "fuzz_$t: ${seconds} s"
  (cd "$out" && ./"fuzz_$t" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -timeout=30 -print_funcs=0 -dict=../../fuzz/tokens.dict \
    -max_total_time="$seconds" -artifact_prefix="crashes/$t/" "corpus/$t" "../../fuzz/corpus/$t" \
    > "logs/$t.log" 2>&1) &
done
wait
found=0
for t in "${targets[@]}"; do
  n=$(find "$out/crashes/$t" -type f | wc -l)
  echo "fuzz_$t: $(grep -o 'cov: [0-9]*' "$out/logs/$t.log" | tail -1), $n kept in $out/crashes/$t"
  found=$((found + n))
done
[ "$found" -eq 0 ]
