#!/usr/bin/env bash
# Builds the programs and starts TORVEL on the demo database in demo-run/:
#   tools/try-torvel.sh [--keep]     (see tools/try.sh)
exec "$(dirname "$0")/try.sh" torvel "$@"
