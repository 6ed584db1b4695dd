#!/usr/bin/env bash
# Builds the fuzz targets with clang, seeds their corpora from examples/ and
# runs each for the given time. Crashes, time-outs and leaks are kept as
# build-fuzz/artifacts/<target>/...; each one found becomes a row of a test
# table. Corpora grow in build-fuzz/corpus/<target> from run to run.
#   fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]
# targets: description element project payload descreader xmltree spicevalue
# rawfile deckwriter (default: all).
# A target's fuzz/<target>.dict, when there is one, is its dictionary, and
# fuzz/<target>.flags holds options of its own. BUILD_DIR
# (default: build-fuzz) is honoured.
set -euo pipefail

seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(description element project payload descreader xmltree spicevalue rawfile deckwriter)
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-fuzz}

for tool in clang clang++; do
    command -v "$tool" >/dev/null || { echo "fuzz/run.sh: $tool is missing (apt-get install clang libclang-rt-14-dev)" >&2; exit 2; }
done

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUBCKT_FUZZ=ON \
    -DSUBCKT_BUILD_TESTS=OFF -DSUBCKT_BUILD_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz-seeds $(printf 'fuzz-%s ' "${targets[@]}")

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/fuzz/lsan.supp}
"$build/bin/fuzz/fuzz-seeds/fuzz-seeds" "$root/examples" "$build/corpus"
# The damaged files of the test tables are seeds too: they reach the readers'
# refusals at once.
for data in "$root"/tests/*/data; do
    for file in "$data"/*.subckt; do
        [ -e "$file" ] || continue
        cp "$file" "$build/corpus/description/"
        cp "$file" "$build/corpus/element/"
    done
done
cp "$root"/examples/*.vmproj "$build/corpus/project/"
# The differential reader targets start from the library files too, and
# the way into XML from the projects as well.
mkdir -p "$build/corpus/descreader" "$build/corpus/xmltree"
cp "$build"/corpus/description/* "$build/corpus/descreader/"
cp "$build"/corpus/description/* "$build"/corpus/project/* "$build/corpus/xmltree/"
# The deck writer reads projects; the raw-file reader starts from files
# ngspice wrote (an operating point, a transient, a complex AC run).
mkdir -p "$build/corpus/deckwriter" "$build/corpus/rawfile"
cp "$build"/corpus/project/* "$build/corpus/deckwriter/"
cp "$root"/fuzz/seeds/rawfile/* "$build/corpus/rawfile/"

status=0
for target in "${targets[@]}"; do
    artifacts="$build/artifacts/$target"
    mkdir -p "$artifacts"
    echo "== fuzz-$target for ${seconds}s"
    start=$(date +%s)
    # Fork mode goes on after a crash, so one run can find several.
    dict=()
    [ -f "$root/fuzz/$target.dict" ] && dict=(-dict="$root/fuzz/$target.dict")
    # fuzz/<target>.flags: options of that target's own, one a line.
    flags=()
    [ -f "$root/fuzz/$target.flags" ] && mapfile -t flags < <(grep -v '^#' "$root/fuzz/$target.flags")
    "$build/bin/fuzz/fuzz-$target/fuzz-$target" "${dict[@]}" "${flags[@]}" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
        -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=65536 \
        -artifact_prefix="$artifacts/" "$build/corpus/$target" >"$artifacts/log.txt" 2>&1 || true
    found=$(find "$artifacts" -maxdepth 1 -type f ! -name log.txt | wc -l)
    echo "   ran $(( $(date +%s) - start ))s, corpus $(ls "$build/corpus/$target" | wc -l) inputs, $found artifacts"
    [ "$found" -eq 0 ] || status=1
done
exit $status
