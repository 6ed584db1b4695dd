#!/usr/bin/env bash
# Runs every benchmark program and writes their tables into BENCHMARKS.md,
# with the machine and the date. Needs a build with the benchmarks (the
# default) and ngspice for the hierarchy.
#
#     scripts/benchmarks.sh [BUILD_DIR] [SCENARIO...]        (default build, every scenario)
#
# With scenarios named, only they run: their sections are written anew and
# the others are kept from the BENCHMARKS.md there was, each section saying
# when it ran.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift $(( $# > 0 ? 1 : 0 ))
all="instances library terminals writer hierarchy project xml vectors"
chosen=${*:-$all}
bench=$build/bin/bench
report=$root/BENCHMARKS.md
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

for scenario in $chosen; do
    case " $all " in *" $scenario "*) ;; *) echo "no scenario $scenario (one of: $all)" >&2; exit 1 ;; esac
    [ -x "$bench/subckt-bench-$scenario" ] || { echo "missing $bench/subckt-bench-$scenario: build first" >&2; exit 1; }
done

previous=$(mktemp)
trap 'rm -f "$previous"' EXIT
[ -f "$report" ] && cp "$report" "$previous"
# The section of a scenario in the report there was: from its heading to
# the next heading or the closing line.
# One without a date of its own is dated by the report it came from.
old_section() {
    local written
    written=$(grep -m1 -o 'on [0-9-]* [0-9:]* UTC' "$previous" | cut -c4-)
    awk -v head="## $1 (" -v written="$written" '
        index($0, head) == 1 { on = 1; text = $0; next }
        on && (/^## / || /^Load average at the end/) { exit }
        on { text = text "\n" $0; if (/^Run on / || /^Kept from /) dated = 1 }
        END {
            if (!on) exit
            if (!dated) sub(/\n\n/, "\n\nKept from the report written on " written ".\n\n", text)
            print text
        }' "$previous"
}

{
    echo "# Benchmarks"
    echo
    echo "Written by \`scripts/benchmarks.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC') (scenarios run: ${chosen// /, })."
    echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'),"
    echo "$(free -g | awk '/Mem:/ {print $2}') GB memory, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start."
    echo "Each figure is the best of a few runs (3 from 10,000 on); ratios are taken within one run."
    echo "A program exits 2 when one of its goals is not met; the tables say which."
} > "$report"

status=0
for scenario in $all; do
    case " $chosen " in
    *" $scenario "*) ;;
    *)
        echo >> "$report"
        old_section "$scenario" >> "$report"
        continue
        ;;
    esac
    echo "running $scenario" >&2
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    started=$(date -u '+%Y-%m-%d %H:%M UTC')
    output=$("$bench/subckt-bench-$scenario" 2>&1)
    code=$?
    output=$(printf '%s\n' "$output" | grep -v '^QStandardPaths: XDG_RUNTIME_DIR')
    [ $code -eq 0 ] || status=1
    {
        echo
        echo "## $scenario (exit $code)"
        echo
        echo "Run on $started; load average when it started: $load."
        echo
        echo '```'
        echo "$output"
        echo '```'
    } >> "$report"
done
echo >> "$report"
echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)." >> "$report"
# The profiles behind the goals not met, written by hand from perf and heaptrack.
if [ -f "$root/bench/profiles.md" ]; then
    echo >> "$report"
    cat "$root/bench/profiles.md" >> "$report"
fi
echo "wrote $report" >&2
exit $status
