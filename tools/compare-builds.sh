#!/usr/bin/env bash
# Runs TORVEL, SKELDA and pafcheck of two builds on the same databases and
# compares every byte they leave behind: the three data files, skelda.dat,
# lpt1.prn, the screen output, standard error and the exit status. For
# changes that must not change what the programs do.
#
#   tools/compare-builds.sh OLD_BUILD NEW_BUILD
#
# A build is a CMake build folder holding torvel/torvel, skelda/skelda,
# pafcheck/pafcheck and tools/pafgen. The databases are the demo database,
# two generated ones, written by the old build's pafgen (the new build's
# pafgen must write the same bytes), and two damaged copies of the demo: a
# torn last individual, and a name file cut short. Each holds changes.tsv,
# a change list for the cases with --apply (written by the new build's
# pafgen). Prints one line a case and exits 1 when any case differs.
set -euo pipefail
[[ $# -eq 2 ]] || { echo "usage: $0 OLD_BUILD NEW_BUILD" >&2; exit 2; }
old=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/paf-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0

# The databases, each written by both generators.
declare -A databases=(
  [demo]="demo"
  [random]="large --individuals 20000 --marriages 9000 --names 30000 --seed 7 --profile random"
  [sorted]="large --individuals 12000 --marriages 5000 --names 16000 --seed 3 --profile sorted"
)
for db in "${!databases[@]}"; do
  for build in old new; do
    bin=$old
    [[ $build == new ]] && bin=$new
    read -r kind options <<<"${databases[$db]}"
    # shellcheck disable=SC2086
    "$bin/tools/pafgen" "$kind" "$work/$build-$db" $options >"$work/$build-$db.summary"
  done
  if diff -r "$work/old-$db" "$work/new-$db" >/dev/null &&
    diff <(tail -n +2 "$work/old-$db.summary") <(tail -n +2 "$work/new-$db.summary") >/dev/null; then
    echo "same    pafgen $db"
  else
    echo "DIFFERS pafgen $db"
    status=1
  fi
done

# A change list for each database, for the cases with --apply: its most
# common place texts, each to a form of its own.
for db in "${!databases[@]}"; do
  "$new/tools/pafgen" changes "$work/old-$db/" "$work/old-$db/changes.tsv" --lines 500 >/dev/null
done

# Damaged copies of the demo, on which the programs stop with a report.
cp -r "$work/old-demo" "$work/old-torn"
printf 'torn' >>"$work/old-torn/INDIV2.DAT"
cp -r "$work/old-demo" "$work/old-cut"
truncate -s $((21 * 40)) "$work/old-cut/NAME2.DAT"
databases[torn]=damaged
databases[cut]=damaged

# The cases: runs one after the other in the same directory, separated by
# "&&", each "program|arguments|keys": TORVEL's title, warning, path and
# menu; SKELDA's path and questions. SKELDA without the printer waits for a
# key every 17 lines. (The slow screen only waits after every line: too slow
# to be worth a case.)
spaces=$(printf '%*s' 20000 '')
declare -A cases=(
  [torvel-plain]='torvel||\n\020C:\n7\n\n'
  [torvel-options-135]='torvel||\n\020C:\n1233333357\n\n'
  [torvel-options-246]='torvel||\n\020C:\n2322443467\n\n'
  [torvel-options-145]='torvel||\n\020C:\n1323444457\n\n'
  [torvel-quit]='torvel||\n\020C:\nQ\n'
  [torvel-no-backup-135]='torvel|--no-backup|\n\020C:\n1233333357\n\n'
  [torvel-preview-135]='torvel|--preview changes.txt|\n\020C:\n1233333357\n\n'
  [torvel-preview-246]='torvel|--preview changes.txt|\n\020C:\n2322443467\n\n'
  [torvel-apply]='torvel|--apply changes.tsv|\n\020C:\n7\n\n'
  [torvel-apply-135]='torvel|--apply changes.tsv|\n\020C:\n1233333357\n\n'
  [torvel-apply-preview-246]='torvel|--apply changes.tsv --preview changes.txt|\n\020C:\n2322443467\n\n'
  [torvel-undo]='torvel||\n\020C:\n1233333357\n\n&&torvel|--undo|Y\n'
  # A change list suggested, applied and undone; a preview's list applied.
  [torvel-suggest-apply]='torvel|--suggest fixes.tsv .|&&torvel|--apply fixes.tsv|\n\020C:\n7\n\n&&torvel|--undo|Y\n'
  [torvel-preview-apply]='torvel|--preview changes.txt|\n\020C:\n1233333357\n\n&&torvel|--apply changes.txt|\n\020C:\n7\n\n'
  [skelda-printer-fast-disk]='skelda||C:\nYFY'
  [skelda-printer-lower-case]='skelda||C:\nyfn'
  [skelda-screen-disk]="skelda||C:\\nNY$spaces"
  # A path typed with corrections, which erase what they echoed.
  [skelda-path-corrected]='skelda||XY\025CQ\b:\nyfn'
  [pafcheck]='pafcheck||'
)
# The backup set of a rebuild is named by the second the rebuild began, and
# its rebuild.txt gives that time, which an undo shows: named and dated
# alike, two runs that began in different seconds compare as the rest of
# their bytes.
normalise_backup_set() {
  local set
  for set in "$1"/torvel-backup/*/; do
    [[ -d $set ]] || continue
    [[ -f $set/rebuild.txt ]] && sed -i -E '1s/^(TORVEL rebuild of ).* in /\1TIME in /' "$set/rebuild.txt"
    mv "$set" "$1/torvel-backup/SET"
  done
  sed -i -E 's/[0-9]{8}-[0-9]{6}/SET/g; s/(TORVEL rebuild of ).* in /\1TIME in /' "$1"/screen*.out
}

for db in "${!databases[@]}"; do
  for name in "${!cases[@]}"; do
    for build in old new; do
      bin=$old
      [[ $build == new ]] && bin=$new
      dir="$work/run-$build"
      rm -rf "$dir"
      cp -r "$work/old-$db" "$dir"
      step=0
      runs=${cases[$name]}
      while [[ -n $runs ]]; do
        run=${runs%%&&*}
        if [[ $run == "$runs" ]]; then runs=""; else runs=${runs#*&&}; fi
        IFS='|' read -r program arguments keys <<<"$run"
        step=$((step + 1))
        printf "$keys" >"$work/keys"
        rc=0
        # shellcheck disable=SC2086
        (cd "$dir" && "$bin/$program/$program" $arguments <"$work/keys" >"screen$step.out" \
          2>"stderr$step.out") || rc=$?
        echo "$rc" >"$dir/status$step.out"
      done
      normalise_backup_set "$dir"
    done
    if diff -r "$work/run-old" "$work/run-new" >/dev/null; then
      echo "same    $db $name: status $(cat "$work/run-new"/status*.out | paste -sd ' ')," \
        "$(ls "$work/run-new" | grep -v '\.out$' | tr '\n' ' ')"
    else
      echo "DIFFERS $db $name"
      diff -rq "$work/run-old" "$work/run-new" || true
      status=1
    fi
  done
done
exit $status
