#!/usr/bin/env bash
# Every option a program's --help lists is described in its man page (and in the manual's
# section on the command line and the README), so the pages follow the parser; and man finds
# nothing to warn of.
#   man_page_test.sh PROGRAM MAN_PAGE [DOCUMENT.htm|DOCUMENT.md...]
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"
program=$1 page=$2
documents=("${@:3}")

# Options are words starting with - or -- at a line's start or after a space or comma.
options=$("$program" --help | grep -oE '(^|[ ,[])--?[a-zA-Z][a-zA-Z0-9-]*' | sed 's/^[ ,[]*//' | sort -u)
[ -n "$options" ] || fail "$program --help lists no options"

# The man page as text without troff's escapes: \- is a hyphen, \fB and the like change the font.
page_text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\e/\\/g' "$page")
# The other documents without their markup (HTML tags; Markdown's backticks only border words).
document_texts=()
for document in "${documents[@]}"; do
    document_texts+=("$(sed -e 's/<[^>]*>/ /g' -e 's/&minus;/-/g' "$document")")
done
for option in $options; do
    pattern="(^|[^a-zA-Z0-9-])${option}([^a-zA-Z0-9-]|$)"
    grep -qE -- "$pattern" <<< "$page_text" || fail "$page does not describe $option"
    for index in "${!documents[@]}"; do
        grep -qE -- "$pattern" <<< "${document_texts[index]}" || fail "${documents[index]} does not describe $option"
    done
done

if command -v man > /dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 > /dev/null)
    [ -z "$warnings" ] || fail "man warns of $page: $warnings"
else
    echo "man is not installed (Debian package man-db): the page's troff is not checked"
fi
echo "$(wc -w <<< "$options") options of $(basename "$program") checked"
finish
