#!/usr/bin/env bash
# Set-up, build and run in one step, on a fresh Debian 12 machine or an existing checkout.
#   tools/build.sh run [CLI ARGS]    build, then convert and render the sample (or run kestrin-cli)
#   tools/build.sh test              build, then run every test suite
#   tools/build.sh bench [FILTER]    build, then run the benchmarks
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${KESTRIN_BUILD_DIR:-"$here/build"}
jobs=$(nproc)

packages=(g++ cmake ninja-build pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev povray)

install_missing_packages() {
    local missing=()
    for package in "${packages[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo apt-get update -q
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
    fi
}

configure_and_build() {
    local werror=OFF
    [ "${CI:-}" = "true" ] && werror=ON
    cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKESTRIN_WARNINGS_AS_ERRORS="$werror"
    cmake --build "$build_dir" -j "$jobs"
}

command=${1:-run}
shift || true
install_missing_packages
configure_and_build

case "$command" in
    run)
        # The bundled figure with the camera and lights of its Poser scene, rendered as a preview.
        out="$build_dir/sample"
        mkdir -p "$out"
        cp "$here/samples/face.ppm" "$out/"
        if [ $# -gt 0 ]; then
            "$build_dir/src/cli/kestrin-cli" -v "$@"
        else
            "$build_dir/src/cli/kestrin-cli" -v --force -o "$out" \
                --camera-from "$here/samples/figure.pz3" --lights-from "$here/samples/figure.pz3" \
                --ground --sky --render 640x480 "$here/samples/figure.obj"
        fi
        ;;
    test)
        ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"
        ;;
    bench)
        "$build_dir/bench/kestrin_bench" ${1:+--benchmark_filter="$1"}
        ;;
    *)
        echo "usage: tools/build.sh run [CLI ARGS] | test | bench [FILTER]" >&2
        exit 1
        ;;
esac
