#!/usr/bin/env bash
# Times TORVEL, SKELDA and pafcheck on the largest database PAF holds, each run
# paired with a copy of the database's three files, synced, taken just before it.
#
#   tools/bench.sh [--cores N] [--pairs N] [--profile random|sorted|both] [--build DIR]
#
#   --cores N     run everything (runs and copies) on N processors, through taskset;
#                 by default on all the processors the shell may use
#   --pairs N     pairs of a copy and a run for each case (default 11, at least 1)
#   --profile P   the order of the texts in the name file (default both)
#   --build DIR   the programs of that CMake build folder (torvel/torvel, skelda/skelda,
#                 pafcheck/pafcheck, tools/pafgen), to compare builds on one machine;
#                 by default a release build in build-bench/
#
# For each case it prints the run's time, the copy's time and their ratio, pair
# by pair, as minimum, median and maximum, and the largest peak memory of the
# runs. A machine whose load changes during the benchmark weighs on the copy as
# on the run it is paired with, so the ratio is the figure to quote. Needs
# /usr/bin/time (Debian package "time") and taskset (util-linux).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cores=
pairs=11
profiles="random sorted"
bin=
usage() { sed -n '5,12p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
while [[ $# -gt 0 ]]; do
  case $1 in
    --cores) cores=${2:?}; shift 2 ;;
    --pairs) pairs=${2:?}; shift 2 ;;
    --profile) profiles=${2:?}; [[ $profiles == both ]] && profiles="random sorted"; shift 2 ;;
    --build) bin=$(cd "${2:?}" && pwd); shift 2 ;;
    *) usage ;;
  esac
done
[[ $pairs =~ ^[1-9][0-9]*$ ]] || usage
[[ -z $cores || $cores =~ ^[1-9][0-9]*$ ]] || usage
for profile in $profiles; do [[ $profile == random || $profile == sorted ]] || usage; done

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

# The processors the shell may use, one a line.
allowed_cpus() {
  local list range
  list=$(taskset -cp $$ | sed 's/.*: //')
  for range in ${list//,/ }; do
    if [[ $range == *-* ]]; then seq "${range%-*}" "${range#*-}"; else echo "$range"; fi
  done
}
cpus=$(allowed_cpus | paste -sd, -)
if [[ -n $cores ]]; then
  # The last ones: the first processor is the one that most often handles interrupts.
  [[ $cores -le $(allowed_cpus | wc -l) ]] || { echo "only $(allowed_cpus | wc -l) processors" >&2; exit 2; }
  cpus=$(allowed_cpus | tail -n "$cores" | paste -sd, -)
  # Every process started from here on inherits the shell's processors.
  taskset -cp "$cpus" $$ >/dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/paf-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

seconds_since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.5f\n", b - a }'; }

# time_copy DB: the seconds of copying the three files of DB and syncing the copies.
time_copy() {
  local db=$1 dir="$work/copy"
  rm -rf "$dir"
  sync
  local start=$EPOCHREALTIME
  mkdir "$dir" && cp "$db"/INDIV2.DAT "$db"/MARR2.DAT "$db"/NAME2.DAT "$dir"/ &&
    sync "$dir"/INDIV2.DAT "$dir"/MARR2.DAT "$dir"/NAME2.DAT "$dir"
  seconds_since "$start"
}

# run_case DB SETUP INPUT PROGRAM [ARG]...: one line "run_s copy_s peak_kb" a pair,
# after one run that is not counted. SETUP, when not empty, is the input of a
# plain TORVEL run made, untimed, on each fresh copy before the timed run.
run_case() {
  local db=$1 setup=$2 input=$3 program=$4
  shift 4
  printf "$input" >"$work/input"
  local i dir="$work/run"
  for ((i = 0; i <= pairs; i++)); do
    rm -rf "$dir"
    mkdir "$dir"
    cp "$db"/*.DAT "$dir"/
    if [[ -n $setup ]]; then
      printf "$setup" | (cd "$dir" && "$torvel" >/dev/null)
    fi
    local copy
    copy=$(time_copy "$db")
    sync
    local start=$EPOCHREALTIME
    (cd "$dir" && /usr/bin/time -f '%M' -o "$work/time" "$program" "$@" <"$work/input" \
      >/dev/null 2>"$work/stderr") || { cat "$work/stderr" >&2; exit 1; }
    local run
    run=$(seconds_since "$start")
    ((i > 0)) && echo "$run $copy $(cat "$work/time")"
  done
  return 0
}

# The minimum, median and maximum of the numbers on standard input.
spread() {
  sort -g | awk -v f="$1" '{ a[NR] = $1 } END { printf f " " f " " f, a[1], a[int((NR + 1) / 2)], a[NR] }'
}

# bench LABEL SETUP INPUT PROGRAM [ARG]...: times a case and prints its line.
bench() {
  local label=$1 results run copy ratio peak
  shift
  results=$(run_case "$@") || exit 1
  run=$(awk '{ print $1 * 1000 }' <<<"$results" | spread %5.1f)
  copy=$(awk '{ print $2 * 1000 }' <<<"$results" | spread %5.1f)
  ratio=$(awk '{ print ($2 > 0 ? $1 / $2 : 0) }' <<<"$results" | spread %5.2f)
  peak=$(awk '{ print $3 / 1024 }' <<<"$results" | sort -g | tail -1)
  printf '%-34s %-19s %-19s %-17s %5.1f\n' "$label" "$run" "$copy" "$ratio" "$peak"
}

echo "processors $cpus; $pairs pairs a case; times in ms: minimum median maximum"
individuals=65000 marriages=30000 names=65535 used=45000
plain='\n\020C:\n7\n\n'
for profile in $profiles; do
  db="$work/db-$profile"
  "$pafgen" large "$db" --individuals $individuals --marriages $marriages \
    --names $names --used $used --seed 1 --profile "$profile" >/dev/null
  echo
  echo "profile $profile: $individuals individuals, $marriages marriages, $names names"
  printf '%-34s %-19s %-19s %-17s %s\n' case "run ms" "copy + sync ms" "ratio" "peak MB"
  bench "torvel plain rebuild" "$db" '' "$plain" "$torvel"
  # The backup set of a rebuild: hard links and a short text, synced.
  bench "torvel plain, --no-backup" "$db" '' "$plain" "$torvel" --no-backup
  bench "torvel options 1, 3, 5" "$db" '' '\n\020C:\n1233333357\n\n' "$torvel"
  # A change list of 10,000 lines, each for places of the database, applied
  # with no option chosen.
  "$pafgen" changes "$db" "$work/changes-$profile.tsv" --lines 10000 >/dev/null
  bench "torvel --apply, 10,000 lines" "$db" '' "$plain" "$torvel" --apply \
    "$work/changes-$profile.tsv"
  # Putting the files of a rebuild's set back: a copy of them, and the commit.
  bench "torvel --undo of a plain rebuild" "$db" "$plain" 'Y\n' "$torvel" --undo
  bench "skelda printer, fast, disk file" "$db" '' 'C:\nYFY' "$skelda"
  # The same check that TORVEL makes of its new files before it replaces any.
  bench "pafcheck" "$db" '' '' "$pafcheck"
done
