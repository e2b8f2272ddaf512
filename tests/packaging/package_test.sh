#!/usr/bin/env bash
# Makes the Debian package of the build and checks it: its file list, the Depends dpkg-shlibdeps
# found, lintian (no error), and the desktop entry it carries.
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
deb="$scratch/kestrin_${version}_amd64.deb"
[ -f "$deb" ] || { ls "$scratch" >&2; fail "no $(basename "$deb")"; finish; }

expected=(./usr/bin/kestrin-cli
          ./usr/share/bash-completion/completions/kestrin-cli
          ./usr/share/doc/kestrin/README.md
          ./usr/share/doc/kestrin/changelog.gz
          ./usr/share/doc/kestrin/copyright
          ./usr/share/doc/kestrin/kestrinhelp.htm
          ./usr/share/man/man1/kestrin-cli.1.gz)
if [ "$window" = ON ]; then
    expected+=(./usr/bin/kestrin
               ./usr/share/applications/kestrin.desktop
               ./usr/share/icons/hicolor/scalable/apps/kestrin.svg
               ./usr/share/man/man1/kestrin.1.gz)
fi
files=$(dpkg-deb -c "$deb" | grep -v '^d' | awk '{print $6}' | sort)
want=$(printf '%s\n' "${expected[@]}" | sort)
[ "$files" = "$want" ] || fail "the package's files differ from the expected:
$(diff <(echo "$want") <(echo "$files"))"
dpkg-deb -c "$deb" | grep -v '^d' | grep -vq ' root/root ' && fail "files not owned by root"

depends=$(dpkg-deb -f "$deb" Depends)
required=(povray povray-includes libc6 libstdc++6 zlib1g libstb0)
[ "$window" = ON ] && required+=(libqt6core6 libqt6gui6 libqt6widgets6)
depended=$(sed 's/, /\n/g' <<< "$depends" | awk '{print $1}')
for package in "${required[@]}"; do
    grep -qxF "$package" <<< "$depended" || fail "Depends lacks $package: $depends"
done

if ! lintian --fail-on error --no-tag-display-limit "$deb" > "$scratch/lintian.log" 2>&1; then
    fail "lintian reports errors: $(grep -v 'root privileges' "$scratch/lintian.log")"
fi
grep -E '^[EW]: ' "$scratch/lintian.log" || true

if [ "$window" = ON ]; then
    dpkg-deb -x "$deb" "$scratch/root"
    desktop-file-validate "$scratch/root/usr/share/applications/kestrin.desktop" ||
        fail "desktop-file-validate rejects the desktop entry"
    grep -q '^MimeType=.*model/obj;' "$scratch/root/usr/share/applications/kestrin.desktop" ||
        fail "the desktop entry offers no OBJ files"
fi
finish
