#!/usr/bin/env bash
# Converts every model of the team corpus, the sample and (when present) the shared real-world corpus
# with two kestrin-cli builds and several option sets, and reports every output file that differs:
#   tools/compare_outputs.sh OLD_KESTRIN_CLI NEW_KESTRIN_CLI [EXTRA OPTIONS...]
# Exit 0 when every file is byte-identical; the outputs stay in the folder it names.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
old=$1 new=$2
shift 2
work=$(mktemp -d -t kestrin-compare-XXXXXX)
models=()
while IFS= read -r -d '' model; do models+=("$model"); done < <(
    find "$here/tests/data/corpus" "$here/samples" "$here/../shared/testdata/realworld" -name '*.obj' -print0 2>/dev/null | sort -z)
option_sets=(
    "--light spot"
    "--light spot --mesh2 --pov37 --compute-normals"
    "--light parallel --flat --bbox --axis --ground --sky --scale 2,1,-1 --translate 1,2,3"
)
status=0
for index in "${!option_sets[@]}"; do
    for side in old new; do
        mkdir -p "$work/$side/$index"
        for model in "${models[@]}"; do
            # A model that cannot be read fails the same way for both; its message is compared too.
            # shellcheck disable=SC2086
            "${!side}" -q --force -o "$work/$side/$index/$(basename "$(dirname "$model")")" \
                ${option_sets[$index]} "$@" "$model" >>"$work/$side/$index/messages.txt" 2>&1 || true
        done
    done
done
if diff -r -q "$work/old" "$work/new"; then
    echo "identical: ${#models[@]} models x ${#option_sets[@]} option sets ($work)"
else
    echo "differences above ($work)"
    status=1
fi
exit $status
