#!/usr/bin/env bash
# Measures, with the installed POV-Ray, the two name lists the identifier rules compile in, and writes
# them as src/core/povray/povray_reserved_words.inc and povray_include_identifiers.inc:
#   tools/measure_povray_names.sh [POVRAY]      (default: povray on PATH)
# Reserved words: every name POV-Ray refuses in "#declare NAME = 1;". The candidates are the
# identifier-shaped strings of the POV-Ray binary and all their tails of up to 32 characters (the linker
# merges a keyword that ends a longer one into it; no keyword is longer). Include identifiers: every
# name colors.inc, skies.inc, textures.inc and finish.inc declare or define as a macro, found by #ifdef after including them.
# Review the diff and commit the .inc files; the program never measures at run time.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
povray=${1:-povray}
povray_path=$(command -v "$povray") || { echo "no POV-Ray: $povray" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# POV-Ray's own parse of a scene; prints what it says.
parse() {
    "$povray_path" -D +I"$1" +O/dev/null -W2 -H2 +L/usr/share/povray-3.7/include 2>&1 || true
}

strings -n 1 "$(readlink -f "$povray_path")" | grep -oE '[A-Za-z_][A-Za-z0-9_]*' |
    while IFS= read -r word; do
        for ((i = 0; i < ${#word}; i++)); do
            tail=${word:i}
            [[ $tail =~ ^[A-Za-z_] && ${#tail} -le 32 ]] && echo "$tail"
        done
    done | LC_ALL=C sort -u >candidates.txt

# Declares every remaining candidate in one scene; each refusal names its line, which is dropped and
# recorded before the next parse.
: >reserved.txt
cp candidates.txt remaining.txt
while [ -s remaining.txt ]; do
    awk '{ print "#declare " $0 " = 1;" }' remaining.txt >declare.pov
    said=$(parse declare.pov)
    line=$(printf '%s\n' "$said" | sed -nE "s/^File 'declare.pov' line ([0-9]+): Parse Error.*/\1/p" | head -n 1)
    if [ -z "$line" ]; then
        if printf '%s\n' "$said" | grep -q 'Parse Error'; then
            echo "POV-Ray refused the scene without naming a line:" >&2
            printf '%s\n' "$said" >&2
            exit 1
        fi
        break
    fi
    sed -n "${line}p" remaining.txt >>reserved.txt
    sed -n "$((line + 1)),\$p" remaining.txt >rest.txt
    mv rest.txt remaining.txt
done

includes=(colors.inc skies.inc textures.inc finish.inc)
include_folder=$(dirname "$(find /usr/share/povray* -name colors.inc | head -n 1)")
cat "${includes[@]/#/$include_folder/}" | grep -oE '[A-Za-z_][A-Za-z0-9_]*' | LC_ALL=C sort -u |
    LC_ALL=C comm -23 - <(LC_ALL=C sort -u reserved.txt) >include_candidates.txt
{
    for include in "${includes[@]}"; do echo "#include \"$include\""; done
    awk '{ print "#ifdef(" $0 ") #debug \"defined " $0 "\\n\" #end" }' include_candidates.txt
} >defined.pov
parse defined.pov | sed -nE 's/^defined ([A-Za-z0-9_]+)$/\1/p' | LC_ALL=C sort -u >include_identifiers.txt

version=$("$povray_path" --version 2>&1 | sed -nE 's/^POV-Ray ([0-9]+(\.[0-9]+)*).*/\1/p' | head -n 1)

generate() {
    local source=$1 output=$2
    {
        echo "// Measured by tools/measure_povray_names.sh with POV-Ray $version; do not edit."
        echo "// Sorted byte-wise, one string literal per line."
        LC_ALL=C sort -u "$source" | sed 's/.*/"&",/'
    } >"$output.tmp"
    mv "$output.tmp" "$output"
}

target="$here/src/core/povray"
generate reserved.txt "$target/povray_reserved_words.inc"
generate include_identifiers.txt "$target/povray_include_identifiers.inc"
echo "$(wc -l <reserved.txt) reserved words, $(wc -l <include_identifiers.txt) include identifiers:"
echo "wrote $target/povray_reserved_words.inc and $target/povray_include_identifiers.inc"
