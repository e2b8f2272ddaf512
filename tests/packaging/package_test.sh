#!/usr/bin/env bash
# Makes the Debian packages of the build and checks them: the command line's package alone and the
# window's on top of it, each one's file list, the Depends dpkg-shlibdeps found (none of Qt for the
# command line, also through what its dependencies depend on), lintian (no error),
# and the desktop entry.
#   package_test.sh BUILD_DIR WITH_WINDOW(ON|OFF)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"
build=$1 window=$2
require_tool dpkg-deb dpkg
require_tool dpkg-shlibdeps dpkg-dev
require_tool lintian lintian
[ "$window" = ON ] && require_tool desktop-file-validate desktop-file-utils

# Its own output folder, so that the build folder is only read.
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" > "$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    exit 1
fi
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
cli_deb="$scratch/kestrin-cli_${version}_amd64.deb"
window_deb="$scratch/kestrin_${version}_amd64.deb"

# PACKAGE.deb EXPECTED_FILE...: the package holds exactly these files, all owned by root.
check_files() {
    local deb=$1 files want
    shift
    files=$(dpkg-deb -c "$deb" | grep -v '^d' | awk '{print $6}' | sort)
    want=$(printf '%s\n' "$@" | sort)
    [ "$files" = "$want" ] || fail "the files of $(basename "$deb") differ from the expected:
$(diff <(echo "$want") <(echo "$files"))"
    dpkg-deb -c "$deb" | grep -v '^d' | grep -vq ' root/root ' && fail "files of $(basename "$deb") not owned by root"
    return 0
}

# The names in a Depends or Recommends field, one a line.
package_names() { sed 's/, /\n/g' <<< "$1" | awk 'NF {print $1}'; }

# PACKAGE.deb REQUIRED...: Depends names each required package.
check_depends() {
    local deb=$1 depends package
    shift
    depends=$(dpkg-deb -f "$deb" Depends)
    for package in "$@"; do
        package_names "$depends" | grep -qxF "$package" || fail "Depends of $(basename "$deb") lacks $package: $depends"
    done
    return 0
}

check_lintian() {
    local deb=$1 log="$scratch/lintian-$(basename "$1").log"
    if ! lintian --fail-on error --tag-display-limit 0 "$deb" > "$log" 2>&1; then
        fail "lintian reports errors on $(basename "$deb"): $(grep -v 'root privileges' "$log")"
    fi
    grep -E '^[EW]: ' "$log" || true
    return 0
}

[ -f "$cli_deb" ] || { ls "$scratch" >&2; fail "no $(basename "$cli_deb")"; finish; }
check_files "$cli_deb" ./usr/bin/kestrin-cli \
    ./usr/share/bash-completion/completions/kestrin-cli \
    ./usr/share/doc/kestrin-cli/README.md \
    ./usr/share/doc/kestrin-cli/changelog.gz \
    ./usr/share/doc/kestrin-cli/copyright \
    ./usr/share/lintian/overrides/kestrin-cli \
    ./usr/share/man/man1/kestrin-cli.1.gz
check_depends "$cli_deb" libc6 libstdc++6 zlib1g libstb0
cli_depends=$(dpkg-deb -f "$cli_deb" Depends)
grep -qi 'qt' <<< "$cli_depends" && fail "kestrin-cli depends on Qt: $cli_depends"
recommends=$(package_names "$(dpkg-deb -f "$cli_deb" Recommends)" | sort | tr '\n' ' ')
[ "$recommends" = "povray povray-includes " ] || fail "kestrin-cli recommends $recommends, not POV-Ray and its includes"
# Installing it alone pulls in what its dependencies depend on, recursively: none of that is Qt.
if command -v apt-cache > /dev/null; then
    mapfile -t direct < <(package_names "$cli_depends")
    pulled=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
                 --no-replaces --no-enhances "${direct[@]}" 2> /dev/null | grep -v '^ ' | sort -u)
    [ -n "$pulled" ] || fail "apt-cache knows none of $cli_depends"
    grep -i 'qt' <<< "$pulled" && fail "installing kestrin-cli pulls in Qt"
else
    echo "apt-cache is missing: what kestrin-cli's dependencies pull in is not checked"
fi
check_lintian "$cli_deb"

if [ "$window" = ON ]; then
    [ -f "$window_deb" ] || { ls "$scratch" >&2; fail "no $(basename "$window_deb")"; finish; }
    check_files "$window_deb" ./usr/bin/kestrin \
        ./usr/share/applications/kestrin.desktop \
        ./usr/share/doc/kestrin/changelog.gz \
        ./usr/share/doc/kestrin/copyright \
        ./usr/share/doc/kestrin/kestrinhelp.htm \
        ./usr/share/icons/hicolor/scalable/apps/kestrin.svg \
        ./usr/share/man/man1/kestrin.1.gz
    check_depends "$window_deb" kestrin-cli libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6
    check_lintian "$window_deb"
    dpkg-deb -x "$window_deb" "$scratch/root"
    desktop-file-validate "$scratch/root/usr/share/applications/kestrin.desktop" ||
        fail "desktop-file-validate rejects the desktop entry"
    grep -q '^MimeType=.*model/obj;' "$scratch/root/usr/share/applications/kestrin.desktop" ||
        fail "the desktop entry offers no OBJ files"
elif [ -e "$window_deb" ]; then
    fail "a window package without the window"
fi
finish
