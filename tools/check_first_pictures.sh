#!/usr/bin/env bash
# Renders every model of the team's corpus, the sample and (when present) the shared real-world
# corpus as a new user would, `kestrin-cli -o DIR --render MODEL.obj` and the same with --ground,
# and prints a table of what each picture shows:
#   span %      the larger of the model's width and height share of the picture (at least 50)
#   cover %     the share of the picture the model covers (a model seen edge-on covers next to none)
#   edge        whether the model touches the picture's edge (the framing's margin is lost)
#   backdrop    the darkest grey of the backdrop (0 is black)
#   dark side   the darkest twentieth of the model's pixels, the shadow side of a plain model
#   cut %       the share of the model the --ground plane hides (0: it stands on the plane)
# The model's pixels are those that differ from the scene rendered without its model; the cut is
# judged on the scene of --ground with its plane painted a magenta that no light or shadow changes.
#
# Usage: bash tools/check_first_pictures.sh [BUILD_DIR [SCRATCH_DIR [MODEL.obj...]]]
#   BUILD_DIR    holds src/cli/kestrin-cli and tests/kestrin-first-picture (default: build)
#   SCRATCH_DIR  where the pictures go, kept for looking at (default: a new temporary folder)
# Exit 1 when a picture fails: a span under 50 %, a cover under 2 %, a backdrop darker than 20,
# or a cut above 1 %.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
scratch=${2:-}
[ -n "$scratch" ] || scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestrin-first-pictures-XXXXXX")
mkdir -p "$scratch"
scratch=$(cd "$scratch" && pwd)
shift $(($# < 2 ? $# : 2))
cli="$build/src/cli/kestrin-cli"
judge="$build/tests/kestrin-first-picture"
for tool in "$cli" "$judge"; do
    [ -x "$tool" ] || { echo "check_first_pictures: $tool is missing; build first (bash tools/build.sh quick)" >&2; exit 1; }
done
command -v povray >/dev/null || { echo "check_first_pictures: povray is not installed" >&2; exit 1; }

models=("$@")
if [ ${#models[@]} -eq 0 ]; then
    while IFS= read -r -d '' model; do models+=("$model"); done < <(
        find "$here/tests/data/corpus" "$here/samples" "$here/../shared/testdata/realworld" \
            -name '*.obj' -print0 2>/dev/null | sort -z)
fi

# The scene of the folder without its model's object line, as backdrop.pov.
write_backdrop() {
    grep -av '^object{' "$1/$2" >"$1/backdrop.pov"
}

# The grounded scene of the folder with its plane painted the judge's signal colour, as signal.pov.
write_signal_ground() {
    awk '/^plane\{/ { plane = 1 }
         plane && /texture/ { print "      texture{ pigment{color rgb <1,0,1>} finish{emission 1 diffuse 0} }"; next }
         plane && /^ *\}/ { plane = 0 }
         { print }' "$1/$2" >"$1/signal.pov"
}

# povray FOLDER SCENE PICTURE MODEL_FOLDER [OPTIONS...]: quiet, in the scene's folder, the images
# found beside the model on its library path as --render gives them.
render() {
    local folder=$1 scene=$2 picture=$3 library=$4
    shift 4
    (cd "$folder" && povray "+I\"$scene\"" "+O$picture" +FN +W320 +H240 -D -P -GA "+L$library" "$@" >/dev/null 2>&1)
}

judge_model() {
    local model=$1 name=$2
    local stem plain ground library
    stem=$(basename "$model" .obj)
    plain="$scratch/plain/$name"
    ground="$scratch/ground/$name"
    library=$(dirname "$model")
    # A fresh folder each run: the command is the user's, without --force.
    rm -rf "$plain" "$ground"
    local status=0
    "$cli" -q -o "$plain" --render "$model" >"$scratch/$name.log" 2>&1 || status=$?
    if [ $status -ne 0 ]; then
        printf '%s\tnot rendered: exit %s (%s)\n' "$name" "$status" "$scratch/$name.log"
        return 0
    fi
    "$cli" -q -o "$ground" --ground --render "$model" >>"$scratch/$name.log" 2>&1
    write_backdrop "$plain" "$stem.pov"
    write_signal_ground "$ground" "$stem.pov"
    render "$plain" backdrop.pov backdrop.png "$library" +A0.3
    render "$ground" signal.pov signal.png "$library" +A0.3
    printf '%s\t%s\n' "$name" "$("$judge" "$plain/$stem.png" "$plain/backdrop.png" "$ground/signal.png")"
}

failed=0
printf 'model\tspan %%\tcover %%\tedge\tbackdrop\tdark side\tcut %%\n'
for model in "${models[@]}"; do
    # The folder names the model in the corpora; the sample's is samples.
    name=$(basename "$(dirname "$model")")-$(basename "$model" .obj)
    name=${name// /_}
    row=$(judge_model "$model" "$name")
    printf '%s\n' "$row"
    IFS=$'\t' read -r _ span cover _ backdrop _ cut <<<"$row"
    case $span in not*) continue ;; esac
    if awk -v s="$span" -v c="$cover" -v b="$backdrop" -v k="$cut" \
        'BEGIN { exit !(s < 50 || c < 2 || b < 20 || (k != "-" && k > 1)) }'; then
        failed=1
    fi
done
echo "pictures in $scratch (plain/NAME and ground/NAME)" >&2
exit $failed
