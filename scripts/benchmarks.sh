#!/usr/bin/env bash
# Runs every benchmark program and writes their tables into BENCHMARKS.md,
# with the machine and the date. Needs a build with the benchmarks (the
# default) and ngspice for the hierarchy.
#
#     scripts/benchmarks.sh [BUILD_DIR]        (default build)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bench=$build/bin/bench
report=$root/BENCHMARKS.md
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

for scenario in instances library terminals writer hierarchy project xml; do
    [ -x "$bench/subckt-bench-$scenario" ] || { echo "missing $bench/subckt-bench-$scenario: build first" >&2; exit 1; }
done

{
    echo "# Benchmarks"
    echo
    echo "Written by \`scripts/benchmarks.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC')."
    echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'),"
    echo "$(free -g | awk '/Mem:/ {print $2}') GB memory, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start."
    echo "Each figure is the best of a few runs (3 from 10,000 on); ratios are taken within one run."
    echo "A program exits 2 when one of its goals is not met; the tables say which."
} > "$report"

status=0
for scenario in instances library terminals writer hierarchy project xml; do
    echo "running $scenario" >&2
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    output=$("$bench/subckt-bench-$scenario" 2>&1)
    code=$?
    output=$(printf '%s\n' "$output" | grep -v '^QStandardPaths: XDG_RUNTIME_DIR')
    [ $code -eq 0 ] || status=1
    {
        echo
        echo "## $scenario (exit $code)"
        echo
        echo "Load average when it started: $load."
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
