#!/usr/bin/env bash
# Drives the bash completion of kestrin-cli as bash does when Tab is pressed, on file names with
# blanks, quotes and other shell characters typed plain, escaped or quoted: each name must come
# back whole, as one word, for readline to quote (the function asks for that with compopt).
# Works without the bash-completion package.
#   completion_test.sh COMPLETION_FILE KESTRIN_CLI
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"
completion=$(realpath "$1") program=$(realpath "$2")

folder="$scratch/names"
mkdir -p "$folder/My Models"
for name in "Figure 1.obj" "it's.obj" 'say "hi".obj' '$HOME.obj' 'a;b&c.obj' 'back\slash.OBZ' 'tab	here.obj' \
        "Scene 1.pz3" "notes.txt" "Figure 1.mtl"; do
    : > "$folder/$name"
done

# One row a case: the word before the one completed (- for none), the word as typed, every name
# expected back (sorted, separated by |) and whether -o filenames must be asked for.
# shellcheck disable=SC2016
cases=(
    -               Fig               'Figure 1.obj'          yes
    -               'Figure\ '        'Figure 1.obj'          yes
    -               "'Figure 1"       'Figure 1.obj'          yes
    -               '"Figure'         'Figure 1.obj'          yes
    -               it                "it's.obj"              yes
    -               "it\\'"           "it's.obj"              yes
    -               "\"it'"           "it's.obj"              yes
    -               say               'say "hi".obj'          yes
    -               "'say \""         'say "hi".obj'          yes
    -               '\$H'             '$HOME.obj'             yes
    -               "'\$H"            '$HOME.obj'             yes
    -               'a\;'             'a;b&c.obj'             yes
    -               'back\\'          'back\slash.OBZ'        yes
    -               tab               $'tab\there.obj'        yes
    -               My                'My Models'             yes
    -               notes             ''                      yes
    --camera-from   Sc                'Scene 1.pz3'           yes
    --output-dir    M                 'My Models'             yes
    --pov           '"Figure 1.m'     'Figure 1.mtl'          yes
    --light         s                 spot                    no
    --quality       ''                'draft|final|good'      no
    -               --out             --output-dir            no
)

for ((row = 0; row < ${#cases[@]}; row += 4)); do
    prev=${cases[row]} word=${cases[row + 1]} expected=${cases[row + 2]} filenames=${cases[row + 3]}
    result=$(cd "$folder" && bash --norc -c '
        asked=no
        compopt() { [ "$*" = "-o filenames" ] && asked=yes; }
        source "$1"
        if [ "$3" = - ]; then COMP_WORDS=("$2" "$4"); COMP_CWORD=1; else COMP_WORDS=("$2" "$3" "$4"); COMP_CWORD=2; fi
        _kestrin_cli
        printf "%s\n" "${COMPREPLY[@]}" | sort | paste -sd "|"
        echo "$asked"
    ' _ "$completion" "$program" "$prev" "$word")
    got=$(sed -n 1p <<< "$result")
    [ "$got" = "$expected" ] || fail "completing [$word] after [$prev]: [$got], not [$expected]"
    if [ -n "$expected" ] && [ "$(sed -n 2p <<< "$result")" != "$filenames" ]; then
        fail "completing [$word] after [$prev]: -o filenames asked: $(sed -n 2p <<< "$result"), not $filenames"
    fi
done

# The same through readline itself, in an interactive bash on a terminal of its own (script, from
# bsdutils, which every Debian system has): Tab completes the word, Enter runs the line, and a
# stand-in kestrin-cli prints the words it was given, joined by |.
if command -v script > /dev/null; then
    typed=(
        $'kestrin-cli Fig\t'
        $'kestrin-cli "it\t'
        $'kestrin-cli say\t'
        $'kestrin-cli --camera-from Sc\t'
        $'kestrin-cli a\\;\t'
    )
    expected=$'=Figure 1.obj=\n=it\'s.obj=\n=say "hi".obj=\n=--camera-from|Scene 1.pz3=\n=a;b&c.obj='
    got=$(cd "$folder" && {
        printf '%s\n' "source '$completion'; kestrin-cli() { local IFS='|'; printf '=%s=\\n' \"\$*\"; }"
        printf '%s\n' "${typed[@]}" exit
    } | TERM=dumb INPUTRC=/dev/null timeout 20 script -qfec "bash --norc --noprofile -i" /dev/null | tr -d '\r' | sed 's/\x1b\[[?0-9;]*[a-zA-Z]//g' | grep -a '^=.*=$' || true)
    [ "$got" = "$expected" ] || fail "readline completed:
$got
not:
$expected"
else
    echo "script is not installed (Debian package bsdutils): readline's own completion is not driven"
fi

# Registered for kestrin-cli with its function.
registered=$(bash --norc -c 'source "$1"; complete -p kestrin-cli' _ "$completion")
[[ $registered == "complete "*"-F _kestrin_cli kestrin-cli" ]] || fail "registered as: $registered"
finish
