#!/usr/bin/env bash
# Runs the random edit sequences (tests/randomedits) for as long as asked:
# a range of seeds or a number of seconds. Each sequence runs in a process
# of its own, so a crash is caught, shrunk and reported like a failed check;
# every failing seed is printed with its shortest sequence as a table row for
# tst_randomedits.cpp. Exit status 1 when any seed failed.
#
#     scripts/random-edits.sh [--seconds N | --seeds FIRST:COUNT] [--steps N]
#                             [--solve-every N] [--shrink-seconds N] [--strict]
#                             [--in-process] [BUILD_DIR]
#
# Defaults: --seconds 600 from seed 1000 (--first), 40 steps, ngspice every
# 3rd change, 900 s of shrinking per failing seed, build folder build.
# --strict fails on the known faults as well.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
seconds=600
seeds=
first=1000
steps=40
solve=3
shrink=900
strict=
isolate=1
while [ $# -gt 0 ]; do
    case $1 in
        --seconds) seconds=$2; shift 2 ;;
        --seeds) seeds=$2; shift 2 ;;
        --first) first=$2; shift 2 ;;
        --steps) steps=$2; shift 2 ;;
        --solve-every) solve=$2; shift 2 ;;
        --shrink-seconds) shrink=$2; shift 2 ;;
        --strict) strict=1; shift ;;
        --in-process) isolate=; shift ;;
        -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
        *) build=$1; shift ;;
    esac
done
test=$build/bin/tests/tst_randomedits/tst_randomedits
[ -x "$test" ] || { echo "missing $test: build the target tst_randomedits first" >&2; exit 1; }

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export QT_LOGGING_RULES=${QT_LOGGING_RULES:-qt.qpa.*=false}
export SUBCKT_SOURCE_DIR=$root
export SUBCKT_RANDOM_STEPS=$steps SUBCKT_RANDOM_SOLVE_EVERY=$solve SUBCKT_RANDOM_SHRINK_SECONDS=$shrink
# QtTest stops a test function after 5 minutes unless told otherwise; the
# shrinking of failing seeds comes on top of the time asked for.
if [ -n "$seeds" ]; then
    export SUBCKT_RANDOM_SEEDS=$seeds QTEST_FUNCTION_TIMEOUT=$((7 * 24 * 3600 * 1000))
else
    export SUBCKT_RANDOM_SEEDS=$first:0 SUBCKT_RANDOM_SECONDS=$seconds
    export QTEST_FUNCTION_TIMEOUT=$(((seconds + 6 * 3600) * 1000))
fi
[ -n "$strict" ] && export SUBCKT_RANDOM_STRICT=1
[ -n "$isolate" ] && export SUBCKT_RANDOM_ISOLATE=1

# A folder of its own beside the test's: the library and temporary files of
# a long run never meet those of the test suite run at the same time.
run=$build/random-edits
rm -rf "$run" && mkdir -p "$run" && cp "$test" "$run/" || exit 1
log=$(mktemp "${TMPDIR:-/tmp}/random-edits.XXXXXX")
cd "$run" || exit 1
./tst_randomedits randomSequences -maxwarnings 0 >"$log" 2>&1
status=$?
# Failing seeds with their rows, then the figures.
grep -v 'propagateSizeHints\|does not support raise' "$log" | sed -n '/^QWARN.*seed [0-9]*, /,/^$/p'
grep -E 'sequences of [0-9]+ steps|known fault' "$log" | sed 's/^QINFO *: tst_RandomEdits::randomSequences() //'
echo "full log: $log"
exit $((status != 0))
