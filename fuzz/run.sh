#!/usr/bin/env bash
# Builds the fuzz targets of the save-file reader and of the diary reader with clang in build-fuzz
# and runs each for half the time.
#   fuzz/run.sh [seconds] [libFuzzer options...]    default 60 seconds in all
# New inputs go into a temporary corpus beside the seeds, which stay as they are; an input that
# breaks a rule is kept as build-fuzz/crash-* and the run fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
half=$(( (seconds + 1) / 2 ))

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DLUMIO_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target save_reader_fuzz diary_reader_fuzz

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for target in save_reader_fuzz:fuzz/seeds diary_reader_fuzz:fuzz/diary-seeds; do
  corpus=$(mktemp -d)
  trap 'rm -rf "$corpus"' EXIT
  build-fuzz/fuzz/"${target%%:*}" -max_total_time="$half" -max_len=9000 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/ "$@" "$corpus" "${target#*:}"
  rm -rf "$corpus"
done
