#!/usr/bin/env bash
# Builds the programs and starts SKELDA on the demo database in demo-run/:
#   tools/try-skelda.sh [--keep]     (see tools/try.sh)
exec "$(dirname "$0")/try.sh" skelda "$@"
