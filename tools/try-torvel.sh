#!/usr/bin/env bash
# Builds TORVEL and SKELDA and starts TORVEL on a fresh copy of the demo
# database; at the path prompt type  C:  (the copy is the current directory).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$(nproc 2>/dev/null || echo 2)" --target torvel skelda pafgen >/dev/null
cmake --install "$top/build" --prefix "$top" >/dev/null
copy=$(mktemp -d "${TMPDIR:-/tmp}/paf-demo.XXXXXX")
cp "$top"/demo/*.DAT "$copy"/
echo "Demo database copied to $copy. At the path prompt type  C:  and press Enter."
cd "$copy"
exec "$top/bin/torvel"
