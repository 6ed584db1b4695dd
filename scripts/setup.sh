#!/usr/bin/env bash
# One-step set-up on a fresh Debian 12 machine: installs what is missing,
# configures and builds, then runs the application (run) or the tests (test).
#   scripts/setup.sh run [application arguments]   default: simulate the example
#       project with ngspice, each output variable beside its expected value
#   scripts/setup.sh test [ctest arguments]
# BUILD_DIR (default: build) and SUBCKT_SANITIZE=ON are honoured.
set -euo pipefail

mode=${1:-run}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

packages=(build-essential cmake ccache qt6-base-dev qt6-base-dev-tools qt6-charts-dev libgl-dev libglx-dev
          libqt6opengl6-dev fonts-dejavu-core ngspice xvfb libpugixml-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# ccache lets several checkouts and build folders share compiled objects.
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
fi
# Benchmarks under sanitizers measure nothing worth the build time.
benchmarks=ON
[ "${SUBCKT_SANITIZE:-OFF}" = ON ] && benchmarks=OFF
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DSUBCKT_SANITIZE="${SUBCKT_SANITIZE:-OFF}" -DSUBCKT_BUILD_BENCHMARKS="$benchmarks" "${launcher[@]}"
cmake --build "$build" -j"$(nproc)"

case "$mode" in
run)
    # The main job: ngspice simulates an example project whose sub-circuits
    # (one nested, two instances of one entry with different parameters) are
    # printed beside the values the circuit's analysis gives.
    [ $# -eq 0 ] && set -- --simulate "$root/examples/subcircuit_demo.vmproj" --tran 1u 100u \
        --expect "$root/examples/subcircuit_demo.expected"
    export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
    exec "$build/bin/subckt-host" "$@"
    ;;
test)
    cd "$build"
    exec ctest --output-on-failure -j"$(nproc)" "$@"
    ;;
*)
    echo "usage: $0 run|test [arguments]" >&2
    exit 2
    ;;
esac
