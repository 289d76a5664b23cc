#!/usr/bin/env bash
# Times TORVEL, SKELDA and pafcheck on the largest databases users have, against the
# time of copying the same three files and flushing them to disk.
#
#   tools/bench.sh [runs]      (default 5 runs a case; medians are reported)
#
# Needs /usr/bin/time (Debian package "time"). Builds a release build in
# build-bench/ (or takes the programs of the build in $BENCH_BUILD, to compare
# two builds on one machine) and works in a temporary directory. A copy is
# timed before every run of every case, so that a machine whose load changes
# during the benchmark weighs on the baseline as on the cases; each case's
# ratio is its median over the median of all copies of its profile.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
individuals=${BENCH_INDIVIDUALS:-65000}
marriages=${BENCH_MARRIAGES:-30000}
names=${BENCH_NAMES:-65535}
used=${BENCH_USED:-45000}

bin=${BENCH_BUILD:-}
if [[ -z $bin ]]; then
  bin="$top/build-bench"
  cmake -S "$top" -B "$bin" -DCMAKE_BUILD_TYPE=Release -DPAF_TESTS=OFF >/dev/null
  cmake --build "$bin" -j"$(nproc 2>/dev/null || echo 2)" \
    --target torvel skelda pafcheck pafgen >/dev/null
fi
torvel="$bin/torvel/torvel"
skelda="$bin/skelda/skelda"
pafcheck="$bin/pafcheck/pafcheck"
pafgen="$bin/tools/pafgen"

work=$(mktemp -d "${TMPDIR:-/tmp}/paf-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# time_copy DB: the seconds of copying the three files of DB and syncing the copies.
time_copy() {
  local db=$1 dir="$work/copy"
  rm -rf "$dir"
  sync
  local start=$EPOCHREALTIME
  mkdir "$dir" && cp "$db"/INDIV2.DAT "$db"/MARR2.DAT "$db"/NAME2.DAT "$dir"/ &&
    sync "$dir"/INDIV2.DAT "$dir"/MARR2.DAT "$dir"/NAME2.DAT "$dir"
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}

# run_case DB INPUT PROGRAM [ARG]...: prints "seconds max_rss_kb" per run,
# and adds the time of a copy taken just before each run to $work/copies.
# With $setup_input set, a plain run of TORVEL with that input goes first,
# untimed, on each copy.
setup_input=
run_case() {
  local db=$1 input=$2 program=$3
  local i
  for ((i = 0; i < runs; i++)); do
    local dir="$work/run"
    rm -rf "$dir"
    mkdir "$dir"
    cp "$db"/*.DAT "$dir"/
    time_copy "$db" >>"$work/copies"
    sync
    if [[ -n $setup_input ]]; then
      printf "$setup_input" | (cd "$dir" && "$torvel" >/dev/null)
      sync
    fi
    printf "$input" >"$work/input"
    local start=$EPOCHREALTIME
    (cd "$dir" && /usr/bin/time -f '%M' -o "$work/time" "$program" "${@:4}" <"$work/input" \
      >/dev/null 2>"$work/stderr") || { cat "$work/stderr" >&2; exit 1; }
    local end=$EPOCHREALTIME
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }') $(cat "$work/time")"
  done
}

printf '%-8s %-34s %10s %8s %12s\n' profile case "median s" ratio "peak RSS MB"
for profile in random sorted; do
  db="$work/db-$profile"
  "$pafgen" large "$db" --individuals "$individuals" --marriages "$marriages" \
    --names "$names" --used "$used" --seed 1 --profile "$profile" >/dev/null
  : >"$work/copies"
  plain=$(run_case "$db" '\n\020C:\n7\n\n' "$torvel")
  # The backup set of a rebuild: hard links and a short text, synced.
  no_backup=$(run_case "$db" '\n\020C:\n7\n\n' "$torvel" --no-backup)
  # Putting the files of a rebuild's set back: a copy of them, and the commit.
  undo=$(setup_input='\n\020C:\n7\n\n' run_case "$db" 'Y\n' "$torvel" --undo)
  options=$(run_case "$db" '\n\020C:\n1233333357\n\n' "$torvel")
  report=$(run_case "$db" 'C:\nYFY' "$skelda")
  # The same check that TORVEL makes of its new files before it replaces any.
  check=$(run_case "$db" '' "$pafcheck")
  copy=$(median <"$work/copies")
  printf '%-8s %-34s %10s %8s %12s\n' "$profile" "copy + sync (baseline)" "$copy" "1.00" "-"
  show() {
    local label=$1 results=$2
    local seconds rss
    seconds=$(awk '{ print $1 }' <<<"$results" | median)
    rss=$(awk '{ print $2 }' <<<"$results" | sort -g | tail -1)
    printf '%-8s %-34s %10s %8.2f %12.1f\n' "$profile" "$label" "$seconds" \
      "$(awk -v s="$seconds" -v c="$copy" 'BEGIN { print (c > 0 ? s / c : 0) }')" \
      "$(awk -v r="$rss" 'BEGIN { print r / 1024 }')"
  }
  show "torvel plain rebuild" "$plain"
  show "torvel plain, --no-backup" "$no_backup"
  show "torvel --undo of a plain rebuild" "$undo"
  show "torvel options 1, 3, 5" "$options"
  show "skelda printer, fast, disk file" "$report"
  show "pafcheck" "$check"
done
