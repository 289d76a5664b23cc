#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 30)
# on a scratch copy of its seeds; prints the executions and time of each and
# exits non-zero when any target finds a crash.
#
#   fuzz/run.sh [SECONDS]
#
# A crashing input is kept as build-fuzz/findings/<target>/crash-*; replay
# it with build-fuzz/fuzz/<target> <file>.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
jobs=$(nproc 2>/dev/null || echo 2)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DPAF_FUZZ=ON -DPAF_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build build-fuzz -j"$jobs" --target edits_fuzz rebuild_fuzz report_fuzz >/dev/null || exit 1

# The data directories of the database targets go into memory when the host
# has it, so that the flushes of the rebuild cost nothing.
base=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then base=/dev/shm; fi
scratch=$(mktemp -d "$base/paffuzz.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT

status=0
for target in edits_fuzz rebuild_fuzz report_fuzz; do
  seeds=fuzz/corpus/database
  [ "$target" = edits_fuzz ] && seeds=fuzz/corpus/edits
  corpus="$scratch/corpus/$target"
  findings="build-fuzz/findings/$target"
  mkdir -p "$corpus" "$findings" "$scratch/tmp/$target"
  cp "$seeds"/* "$corpus"/
  log="$scratch/$target.log"
  start=$(date +%s%N)
  TMPDIR="$scratch/tmp/$target" build-fuzz/fuzz/"$target" -max_total_time="$seconds" \
    -max_len=8192 -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1
  rc=$?
  elapsed=$(awk -v ns=$(($(date +%s%N) - start)) 'BEGIN { printf "%.1f", ns / 1e9 }')
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  printf '%-13s %10s executions in %6s s' "$target" "${runs:-?}" "$elapsed"
  if [ $rc -ne 0 ]; then
    status=1
    printf '  CRASH (exit %d)\n' "$rc"
    grep -E 'property violated|ERROR:|SUMMARY:|Test unit written' "$log" | head -5 | sed 's/^/    /'
  else
    printf '  ok\n'
  fi
done
exit $status
