#!/usr/bin/env bash
# The sysop's save racing a run of cron on one bulletin, with large bodies: the interleaving test
# of the test suite, run with 100 MB bodies 20 times (or the sizes given). Not run by CI.
#   bench/savebesidecron.sh [BUILD-DIR] [MEGABYTES] [TRIALS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
TK_RACE_MB=${2:-100} TK_RACE_TRIALS=${3:-20} \
  "$build/tesserak_tests" --gtest_filter=SharedFolder.ASaveAndARunOfOneBulletinTakeTurns
