#!/usr/bin/env bash
# Builds TORVEL, SKELDA and the checker pafcheck, and starts TORVEL or SKELDA
# on the demo database in demo-run/ of the checkout: a fresh copy of demo/ on
# every run, unless --keep asks to go on with the copy that is there.
#
#   tools/try.sh torvel|skelda [--keep]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: tools/try.sh torvel|skelda [--keep]"

program=""
keep=no
for argument in "$@"; do
  case "$argument" in
    torvel | skelda) program=$argument ;;
    --keep) keep=yes ;;
    -h | --help) echo "$usage"; exit 0 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
if [ -z "$program" ]; then
  echo "$usage" >&2
  exit 2
fi
other=$([ "$program" = torvel ] && echo skelda || echo torvel)
build="$top/build"
run_dir="$top/demo-run"

# One line that shows how far the build is; the whole log only on a failure.
log="$build/try-build.log"
mkdir -p "$build"
echo "Building torvel, skelda and pafcheck in build/ (the first time: half a minute)"
show_progress() {
  local line percent=""
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    if [[ $line =~ ^\[\ *([0-9]+)%\] ]]; then
      percent=${BASH_REMATCH[1]}
    elif [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
      percent=$((100 * BASH_REMATCH[1] / BASH_REMATCH[2]))
    else
      continue
    fi
    if [ -t 1 ]; then printf '\r  %3s%% built' "$percent"; fi
  done
  if [ -t 1 ]; then printf '\r  %3s%% built\n' "${percent:-100}"; fi
}
: >"$log"
if ! { cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release &&
       cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target torvel skelda pafcheck; } 2>&1 |
     show_progress; then
  cat "$log" >&2
  echo "The build failed; the messages above are also in build/try-build.log." >&2
  exit 1
fi

if [ "$keep" = yes ] && [ -e "$run_dir/INDIV2.DAT" ]; then
  echo "Going on with the demo database in demo-run/ as it is."
else
  rm -rf "$run_dir"
  mkdir -p "$run_dir"
  cp "$top"/demo/*.DAT "$run_dir"/
  echo "A fresh copy of the demo database is in demo-run/."
fi

if [ "$program" = torvel ]; then
  cat <<'TEXT'

TORVEL: press Enter at the title and Ctrl-P at the warning; at the prompt
"Enter drive:\path\  of PAF data files" type  .  and Enter (the copy is the
current directory). Choose options from the menu, for example 1 (answer 2
to each of the three level questions) and 5, then 7.
TEXT
else
  cat <<'TEXT'

SKELDA: at "Enter drive:\path of your PAF data files :" type  .  and Enter;
answer N for the printer (Y appends the report to demo-run/lpt1.prn) and Y
for the disk file demo-run/skelda.dat. Any key goes on after each page.
TEXT
fi
# The program needs 80x25, and most terminals open at 80x24: say so before
# the start, and wait until the terminal is large enough.
terminal_size() { stty size 2>/dev/null || echo "25 80"; }
if [ -t 0 ] && [ -t 1 ]; then
  read -r rows columns < <(terminal_size)
  if [ "$rows" -lt 25 ] || [ "$columns" -lt 80 ]; then
    echo
    echo "$program needs a terminal of 80 columns and 25 rows; this one has $columns and $rows."
    echo "Make the window larger (drag its corner, or maximise it)."
    if [ -n "${TMUX:-}" ]; then
      echo "In tmux: Ctrl-B then :resize-window -x 80 -y 25 and Enter (or, from another"
      echo "shell, tmux resize-window -x 80 -y 25)."
    fi
    echo "This goes on by itself once it is large enough (Ctrl-C stops here)."
    while [ "$rows" -lt 25 ] || [ "$columns" -lt 80 ]; do
      read -r -t 1 _ || true
      read -r rows columns < <(terminal_size)
    done
    echo "The terminal has $columns columns and $rows rows now."
  fi
fi
if [ -t 0 ]; then
  read -r -p "Press Enter to start $program. " _
fi

status=0
(cd "$run_dir" && "$build/$program/$program") || status=$?

echo
echo "$program ended (status $status). The demo database stays in"
echo "  $run_dir"
echo "until the next try, which starts on a fresh copy unless you add --keep."
for report in skelda.dat lpt1.prn; do
  if [ -e "$run_dir/$report" ]; then
    echo "SKELDA's $report there is CP437 text: iconv -f CP437 demo-run/$report"
  fi
done
if [ "$program" = torvel ] && [ "$status" = 0 ]; then
  echo "Check the files, as the final message asks (pafcheck stands in for VIREZ):"
  echo "  build/pafcheck/pafcheck demo-run/"
fi
echo "To run $other on the database as it is now:"
echo "  tools/try-$other.sh --keep"
echo "or start $other in that directory and type the path  .  at its prompt:"
echo "  cd demo-run && ../build/$other/$other"
exit "$status"
