#!/usr/bin/env bash
# Installs the build into a scratch prefix, stripped, and uses what was installed: the layout, the
# command line's component alone, the installed kestrin-cli converting (and, with POV-Ray,
# rendering) the sample from another folder,
# and the bash completion offering its options.
#   install_test.sh BUILD_DIR SAMPLES_DIR WITH_WINDOW(ON|OFF)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"
build=$1 samples=$2 window=$3
prefix="$scratch/prefix"

cmake --install "$build" --prefix "$prefix" --strip > "$scratch/install.log" ||
    { cat "$scratch/install.log" >&2; exit 1; }

expected=(bin/kestrin-cli share/doc/kestrin-cli/README.md share/doc/kestrin-cli/copyright
          share/man/man1/kestrin-cli.1 share/bash-completion/completions/kestrin-cli)
if [ "$window" = ON ]; then
    expected+=(bin/kestrin share/doc/kestrin/kestrinhelp.htm share/doc/kestrin/copyright share/man/man1/kestrin.1
               share/applications/kestrin.desktop share/icons/hicolor/scalable/apps/kestrin.svg)
fi
for file in "${expected[@]}"; do
    [ -f "$prefix/$file" ] || fail "not installed: $file"
done
[ -e "$prefix/bin/kestrinhelp.htm" ] && fail "the manual is installed in bin/"
for program in "$prefix"/bin/*; do
    [ -x "$program" ] || fail "not executable: $program"
    if readelf -S "$program" | grep -qE '\.symtab|\.debug_info'; then fail "not stripped: $program"; fi
done

# The command line's component alone: its own files, nothing of the window.
cmake --install "$build" --prefix "$scratch/cli" --component cli > "$scratch/install-cli.log" ||
    { cat "$scratch/install-cli.log" >&2; exit 1; }
cli_files=$(cd "$scratch/cli" && find . -type f | sort | tr '\n' ' ')
[ "$cli_files" = "./bin/kestrin-cli ./share/bash-completion/completions/kestrin-cli ./share/doc/kestrin-cli/README.md \
./share/doc/kestrin-cli/copyright ./share/man/man1/kestrin-cli.1 " ] || fail "the cli component installs: $cli_files"

# From a folder that has nothing to do with the build or the sample.
work="$scratch/elsewhere"
mkdir -p "$work"
cd "$work"
render=()
if command -v povray > /dev/null; then
    render=(--render 80x60)
elif [ "${CI:-}" = "true" ]; then
    fail "POV-Ray is not installed"
else
    echo "POV-Ray is not installed: the sample is converted, not rendered"
fi
if ! "$prefix/bin/kestrin-cli" -q --copy-textures -o out --camera-from "$samples/figure.pz3" --lights-from "$samples/figure.pz3" \
        "${render[@]}" "$samples/figure.obj" > "$scratch/run.log" 2>&1; then
    fail "the installed kestrin-cli failed on the sample: $(cat "$scratch/run.log")"
fi
for file in figure.pov figure.inc figure_mat.inc figure.udo; do
    [ -s "out/$file" ] || fail "the installed kestrin-cli did not write $file"
done
if [ ${#render[@]} -gt 0 ]; then
    [ "$(head -c 8 out/figure.png 2> /dev/null | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
        fail "no PNG picture out/figure.png"
fi

# The completion, as bash runs it when Tab is pressed after "kestrin-cli --out".
completed=$(bash -c '
    source "$1"
    COMP_WORDS=("$2" --out); COMP_CWORD=1; _kestrin_cli; echo "${COMPREPLY[*]}"
    COMP_WORDS=("$2" --light ""); COMP_CWORD=2; _kestrin_cli; echo "${COMPREPLY[*]}"
' _ "$prefix/share/bash-completion/completions/kestrin-cli" "$prefix/bin/kestrin-cli")
[ "$(sed -n 1p <<< "$completed")" = "--output-dir" ] || fail "completion of --out: $(sed -n 1p <<< "$completed")"
[ "$(sed -n 2p <<< "$completed")" = "spot parallel" ] || fail "completion after --light: $(sed -n 2p <<< "$completed")"

# File names: models plain and compressed, scenes plain and compressed, nothing else.
names="$scratch/names"
mkdir -p "$names"
touch "$names"/{a.obj,b.OBZ,c.obj.gz,d.gz,e.txt,f.pz3,g.pzz,h.mtl}
completed=$(cd "$names" && bash -c '
    source "$1"
    COMP_WORDS=("$2" ""); COMP_CWORD=1; _kestrin_cli; printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "; echo
    COMP_WORDS=("$2" --camera-from ""); COMP_CWORD=2; _kestrin_cli; printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "; echo
' _ "$prefix/share/bash-completion/completions/kestrin-cli" "$prefix/bin/kestrin-cli")
[ "$(sed -n 1p <<< "$completed")" = "a.obj b.OBZ c.obj.gz " ] || fail "completion of models: $(sed -n 1p <<< "$completed")"
[ "$(sed -n 2p <<< "$completed")" = "f.pz3 g.pzz " ] || fail "completion of scenes: $(sed -n 2p <<< "$completed")"
finish
