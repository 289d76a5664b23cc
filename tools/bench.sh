#!/usr/bin/env bash
# Times TORVEL, SKELDA and pafcheck on the largest databases users have, against the
# time of copying the same three files and flushing them to disk.
#
#   tools/bench.sh [runs]      (default 5 runs a case; medians are reported)
#
# Needs /usr/bin/time (Debian package "time"). Builds a release build in
# build-bench/ and works in a temporary directory.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
individuals=${BENCH_INDIVIDUALS:-65000}
marriages=${BENCH_MARRIAGES:-30000}
names=${BENCH_NAMES:-65535}
used=${BENCH_USED:-45000}

cmake -S "$top" -B "$top/build-bench" -DCMAKE_BUILD_TYPE=Release -DPAF_TESTS=OFF >/dev/null
cmake --build "$top/build-bench" -j"$(nproc 2>/dev/null || echo 2)" \
  --target torvel skelda pafcheck pafgen >/dev/null
bin="$top/build-bench"
torvel="$bin/torvel/torvel"
skelda="$bin/skelda/skelda"
pafcheck="$bin/pafcheck/pafcheck"
pafgen="$bin/tools/pafgen"

work=$(mktemp -d "${TMPDIR:-/tmp}/paf-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# run_case NAME DB INPUT COMMAND: prints "seconds max_rss_kb" per run.
run_case() {
  local db=$1 input=$2 program=$3
  local i
  for ((i = 0; i < runs; i++)); do
    local dir="$work/run"
    rm -rf "$dir"
    mkdir "$dir"
    cp "$db"/*.DAT "$dir"/
    sync
    printf "$input" >"$work/input"
    local start=$EPOCHREALTIME
    (cd "$dir" && /usr/bin/time -f '%M' -o "$work/time" "$program" <"$work/input" \
      >/dev/null 2>"$work/stderr") || { cat "$work/stderr" >&2; exit 1; }
    local end=$EPOCHREALTIME
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }') $(cat "$work/time")"
  done
}

copy_case() {
  local db=$1 i
  for ((i = 0; i < runs; i++)); do
    local dir="$work/copy"
    rm -rf "$dir"
    sync
    local start=$EPOCHREALTIME
    mkdir "$dir" && cp "$db"/INDIV2.DAT "$db"/MARR2.DAT "$db"/NAME2.DAT "$dir"/ &&
      sync "$dir"/INDIV2.DAT "$dir"/MARR2.DAT "$dir"/NAME2.DAT "$dir"
    local end=$EPOCHREALTIME
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f 0\n", b - a }'
  done
}

printf '%-8s %-34s %10s %8s %12s\n' profile case "median s" ratio "peak RSS MB"
for profile in random sorted; do
  db="$work/db-$profile"
  "$pafgen" large "$db" --individuals "$individuals" --marriages "$marriages" \
    --names "$names" --used "$used" --seed 1 --profile "$profile" >/dev/null
  copy=$(copy_case "$db" | awk '{ print $1 }' | median)
  printf '%-8s %-34s %10s %8s %12s\n' "$profile" "copy + sync (baseline)" "$copy" "1.0" "-"
  report() {
    local label=$1 results=$2
    local seconds rss
    seconds=$(awk '{ print $1 }' <<<"$results" | median)
    rss=$(awk '{ print $2 }' <<<"$results" | sort -g | tail -1)
    printf '%-8s %-34s %10s %8.1f %12.1f\n' "$profile" "$label" "$seconds" \
      "$(awk -v s="$seconds" -v c="$copy" 'BEGIN { print (c > 0 ? s / c : 0) }')" \
      "$(awk -v r="$rss" 'BEGIN { print r / 1024 }')"
  }
  report "torvel plain rebuild" "$(run_case "$db" '\n\020C:\n7\n\n' "$torvel")"
  report "torvel options 1, 3, 5" "$(run_case "$db" '\n\020C:\n1233333357\n\n' "$torvel")"
  report "skelda printer, fast, disk file" "$(run_case "$db" 'C:\nYFY' "$skelda")"
  # The same check that TORVEL makes of its new files before it replaces any.
  report "pafcheck" "$(run_case "$db" '' "$pafcheck")"
done
