#!/usr/bin/env bash
# Set-up, build and run in one step, on a fresh Debian 12 machine or an existing checkout.
#   tools/build.sh run [CLI ARGS]    build, then convert and render the sample (or run kestrin-cli)
#   tools/build.sh test              build, then run every test suite, the same suites under the
#                                    address and undefined-behaviour sanitizers, and the fuzzers
#   tools/build.sh check             the same as test
#   tools/build.sh quick             build, then run every test suite (no sanitizers, no fuzzers)
#   tools/build.sh sanitize          the test suites under the sanitizers only (build-asan)
#   tools/build.sh fuzz [NAME...]    the fuzzers only (build-fuzz), KESTRIN_FUZZ_SECONDS each (60)
#   tools/build.sh fuzz-keep [NAME...]
#                                    merge what the fuzz runs found into fuzz/corpus, minimised
#   tools/build.sh bench [FILTER]    build, then run the benchmarks
#   tools/build.sh package           a release build (build-package), stripped and hardened, made
#                                    into build-package/kestrin-cli_VERSION_amd64.deb and (with Qt)
#                                    kestrin_VERSION_amd64.deb, checked by lintian
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${KESTRIN_BUILD_DIR:-"$here/build"}
asan_dir=${KESTRIN_ASAN_BUILD_DIR:-"$here/build-asan"}
fuzz_dir=${KESTRIN_FUZZ_BUILD_DIR:-"$here/build-fuzz"}
package_dir=${KESTRIN_PACKAGE_BUILD_DIR:-"$here/build-package"}
fuzz_seconds=${KESTRIN_FUZZ_SECONDS:-60}
fuzzers=(fuzz_obj_reader fuzz_poser_camera fuzz_poser_lights fuzz_line_reader fuzz_numbers fuzz_export fuzz_gzip_text
         fuzz_changing_obj fuzz_cli_options fuzz_settings fuzz_texture_check fuzz_image_header)
jobs=$(nproc)

# Installed without recommended packages, so what POV-Ray and Qt only recommend is named here:
# povray-includes holds colors.inc, skies.inc and textures.inc, which every scene includes.
# ffmpeg: the tests assemble a clip's frames into a video, as --video does.
# libstb-dev: stb_image decodes the images POV-Ray cannot read (BMP of version 4 and 5, PSD) and writes them as PNG.
# parallel renders an animation's frames on the hosts of --hosts, sending the files with rsync; the
# tests stand a second sshd (openssh-server) on the loopback address for another machine.
packages=(g++ cmake ninja-build pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libstb-dev
          libmeshoptimizer-dev libisal-dev
          povray povray-includes ffmpeg
          parallel rsync openssh-server
          qt6-base-dev libqt6opengl6-dev fonts-dejavu-core
          clang libclang-rt-14-dev
          dpkg-dev lintian desktop-file-utils man-db)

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

# Every test a suite skipped, with the reason it gave: ctest counts a suite as passed when some of
# its tests skip, so what did not run (the shared corpus absent, no POV-Ray) is said here.
report_skipped_tests() {
    local log="$1/Testing/Temporary/LastTest.log"
    [ -f "$log" ] || return 0
    local skipped
    skipped=$(awk '/: Skipped$/ { getline reason; pending = reason; next }
                   /^\[  SKIPPED \] [A-Za-z_0-9]+\.[A-Za-z_0-9]+ \(/ { print "  " $4 ": " pending; pending = "" }' "$log")
    if [ -n "$skipped" ]; then
        echo "Skipped tests ($1):"
        echo "$skipped"
    fi
}

configure_and_build() {
    local werror=OFF
    [ "${CI:-}" = "true" ] && werror=ON
    cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKESTRIN_WARNINGS_AS_ERRORS="$werror"
    cmake --build "$build_dir" -j "$jobs"
}

# Every test suite again with AddressSanitizer and UndefinedBehaviorSanitizer; any report fails.
sanitizer_tests() {
    local werror=OFF
    [ "${CI:-}" = "true" ] && werror=ON
    cmake -S "$here" -B "$asan_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKESTRIN_WARNINGS_AS_ERRORS="$werror" -DKESTRIN_SANITIZE=ON -DKESTRIN_BUILD_BENCHMARKS=OFF
    cmake --build "$asan_dir" -j "$jobs"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir "$asan_dir" --output-on-failure -j "$jobs"
    report_skipped_tests "$asan_dir"
}

# The fuzz build, with the named fuzzers (all of them without a name), into fuzz_names: a fuzzer
# the configuration has no target for (the settings fuzzer without Qt) is left out, and said so.
fuzz_names=()
build_fuzzers() {
    local names=("$@") name
    [ ${#names[@]} -eq 0 ] && names=("${fuzzers[@]}")
    CC=clang CXX=clang++ cmake -S "$here" -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKESTRIN_BUILD_FUZZERS=ON -DKESTRIN_BUILD_TESTS=OFF -DKESTRIN_BUILD_BENCHMARKS=OFF \
        -DKESTRIN_BUILD_GUI=OFF
    local targets
    targets=$(ninja -C "$fuzz_dir" -t targets all)
    fuzz_names=()
    for name in "${names[@]}"; do
        if grep -q "^fuzz/$name:" <<< "$targets"; then
            fuzz_names+=("$name")
        else
            echo "$name: not built in this configuration; left out" >&2
        fi
    done
    if [ ${#fuzz_names[@]} -eq 0 ]; then
        echo "no fuzzer to build" >&2
        return 1
    fi
    cmake --build "$fuzz_dir" -j "$jobs" --target "${fuzz_names[@]}"
    rm -rf "$fuzz_dir/seeds"
    bash "$here/tools/fuzz_seeds.sh" "$fuzz_dir/seeds"
}

# The folders a fuzzer reads: its working corpus in build-fuzz first (the one libFuzzer adds to),
# then the corpus kept in the checkout, its crash inputs and the seeds of tools/fuzz_seeds.sh.
fuzz_inputs() {
    local name=$1 folder
    mkdir -p "$fuzz_dir/corpus/$name"
    printf '%s\n' "$fuzz_dir/corpus/$name"
    for folder in "$here/fuzz/corpus/$name" "$here/fuzz/regressions/$name" "$fuzz_dir/seeds/$name"; do
        [ -d "$folder" ] && printf '%s\n' "$folder"
    done
    return 0
}

# Each fuzzer for a bounded time, as many at once as there are cores. What it finds stays in
# build-fuzz/corpus/NAME (the checkout is not written; fuzz-keep takes it in). Any crash, leak,
# sanitizer report, timeout or memory blow-up fails the step; the input that did it is left in
# build-fuzz/artifacts.
run_fuzzers() {
    build_fuzzers "$@"
    mkdir -p "$fuzz_dir/artifacts" "$fuzz_dir/logs"
    local failed=() running=() name pid index inputs
    for name in "${fuzz_names[@]}"; do
        mapfile -t inputs < <(fuzz_inputs "$name")
        "$fuzz_dir/fuzz/$name" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=10 \
            -max_len=65536 -print_final_stats=1 -artifact_prefix="$fuzz_dir/artifacts/$name-" \
            "${inputs[@]}" > "$fuzz_dir/logs/$name.log" 2>&1 &
        running+=("$!:$name")
        if [ ${#running[@]} -ge "$jobs" ]; then
            pid=${running[0]%%:*}
            wait "$pid" || failed+=("${running[0]#*:}")
            running=("${running[@]:1}")
        fi
    done
    for index in "${!running[@]}"; do
        wait "${running[$index]%%:*}" || failed+=("${running[$index]#*:}")
    done
    for name in "${fuzz_names[@]}"; do
        echo "$name: $(grep -E '^Done [0-9]+ runs' "$fuzz_dir/logs/$name.log" || echo 'did not finish')"
    done
    if [ ${#failed[@]} -gt 0 ]; then
        for name in "${failed[@]}"; do
            echo "---- $name failed; its log ($fuzz_dir/logs/$name.log) ends:" >&2
            tail -n 60 "$fuzz_dir/logs/$name.log" >&2
        done
        return 1
    fi
}

# Merges what the runs found into fuzz/corpus/NAME, minimised: the fewest inputs, smallest first,
# that reach every edge the kept corpus, the working corpus, the seeds and the crash inputs reach.
# The seeds and the crash inputs themselves are left out, since every run reads them anyway. Kept by
# edges alone and cut to 8 KB, the whole corpus stays near a megabyte: the hit counts (which would
# keep ten times the inputs) and the rest of a large input come back within seconds of a run.
keep_corpus() {
    build_fuzzers "$@"
    mkdir -p "$fuzz_dir/logs"
    local name merged inputs known
    for name in "${fuzz_names[@]}"; do
        mapfile -t inputs < <(fuzz_inputs "$name")
        merged="$fuzz_dir/merge/$name"
        rm -rf "$merged"
        mkdir -p "$merged"
        "$fuzz_dir/fuzz/$name" -merge=1 -use_counters=0 -max_len=8192 -rss_limit_mb=2048 -timeout=10 \
            "$merged" "${inputs[@]}" > "$fuzz_dir/logs/$name-merge.log" 2>&1 || {
            echo "---- $name: the merge failed; its log ($fuzz_dir/logs/$name-merge.log) ends:" >&2
            tail -n 30 "$fuzz_dir/logs/$name-merge.log" >&2
            return 1
        }
        # libFuzzer names each merged input by the SHA-1 of its bytes.
        for known in "$here/fuzz/regressions/$name" "$fuzz_dir/seeds/$name"; do
            [ -d "$known" ] || continue
            find "$known" -type f -exec sha1sum {} + | while read -r sum _; do rm -f "$merged/$sum"; done
        done
        rm -rf "$here/fuzz/corpus/$name"
        if [ -n "$(ls -A "$merged")" ]; then
            mkdir -p "$here/fuzz/corpus"
            mv "$merged" "$here/fuzz/corpus/$name"
        fi
        echo "$name: $(find "$here/fuzz/corpus/$name" -type f 2>/dev/null | wc -l) inputs kept," \
            "$(du -sk --apparent-size "$here/fuzz/corpus/$name" 2>/dev/null | cut -f1 || echo 0) KB"
    done
}

# A release build with Debian's hardening flags, made into the package and checked.
build_package() {
    local werror=OFF
    [ "${CI:-}" = "true" ] && werror=ON
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    local cxxflags ldflags
    cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
    ldflags=$(dpkg-buildflags --get LDFLAGS)
    cmake -S "$here" -B "$package_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DKESTRIN_WARNINGS_AS_ERRORS="$werror" -DKESTRIN_BUILD_TESTS=OFF -DKESTRIN_BUILD_BENCHMARKS=OFF \
        -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
    cmake --build "$package_dir" -j "$jobs"
    (cd "$package_dir" && cpack -G DEB)
    local version deb debs=()
    version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$package_dir/CPackConfig.cmake")
    for deb in "$package_dir"/kestrin-cli_"$version"_amd64.deb "$package_dir"/kestrin_"$version"_amd64.deb; do
        [ -f "$deb" ] && debs+=("$deb")
    done
    lintian --fail-on error "${debs[@]}"
    # Built with the hardening flags, nothing may lack them (info tags included).
    if lintian -I "${debs[@]}" 2>&1 | grep -E '^[EWI]: .* hardening-'; then
        echo "lintian finds hardening missing" >&2
        return 1
    fi
    printf '%s\n' "${debs[@]}"
}

command=${1:-run}
shift || true
install_missing_packages
case "$command" in
    sanitize | fuzz | fuzz-keep | package) ;;
    *) configure_and_build ;;
esac

case "$command" in
    run)
        # The bundled figure with the camera and lights of its Poser scene, rendered as a preview.
        out="$build_dir/sample"
        mkdir -p "$out"
        if [ $# -gt 0 ]; then
            "$build_dir/src/cli/kestrin-cli" -v "$@"
        else
            "$build_dir/src/cli/kestrin-cli" -v --force --copy-textures -o "$out" \
                --camera-from "$here/samples/figure.pz3" --lights-from "$here/samples/figure.pz3" \
                --ground --sky --render 640x480 "$here/samples/figure.obj"
        fi
        ;;
    test | check)
        ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"
        report_skipped_tests "$build_dir"
        sanitizer_tests
        run_fuzzers
        ;;
    quick)
        ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"
        report_skipped_tests "$build_dir"
        ;;
    sanitize)
        sanitizer_tests
        ;;
    fuzz)
        run_fuzzers "$@"
        ;;
    fuzz-keep)
        keep_corpus "$@"
        ;;
    bench)
        "$build_dir/bench/kestrin_bench" ${1:+--benchmark_filter="$1"}
        ;;
    package)
        build_package
        ;;
    *)
        echo "usage: tools/build.sh run [CLI ARGS] | test | check | quick | sanitize | fuzz [NAME...] | fuzz-keep [NAME...] | bench [FILTER] | package" >&2
        exit 1
        ;;
esac
