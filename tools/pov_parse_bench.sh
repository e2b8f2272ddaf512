#!/usr/bin/env bash
# How long POV-Ray itself takes to parse the generated figure in the classic form (--classic: a mesh
# of triangles per run) and in the default form (a mesh2 per run): the "Parse Time" of POV-Ray's
# statistics, from a render so small that the parse is nearly all of it. Also the geometry include's
# size and the wall time.
#
# usage: bash tools/pov_parse_bench.sh BUILD_DIR [FACES[,FACES...]] [WORK_DIR] [--one-run]
#   BUILD_DIR  a build folder holding src/cli/kestrin-cli and bench/kestrin-make-figure
#   FACES      faces of the generated figure, one row per size (default 20000,200000,2000000)
#   WORK_DIR   where the figures and the outputs go (default: a new temporary folder, removed after)
#   --one-run  every face in one run (one mesh or one mesh2) instead of the figure's 120
#
# POV-Ray runs one at a time with one render thread. Measured with POV-Ray 3.7.0.10 on the team's
# 15-core machine, other builds running beside it (POV-Ray's parse seconds; the figure's faces are
# mixed triangles and quads, 1.8 triangles a face; 120 runs of some 30,000 triangles at 2M). In one
# run of the script, with a sanitizer build beside it:
#
#   faces      triangles   classic   default   ratio   include bytes (classic, default)
#      20,000     36,000    0.179     0.081     2.2        8,145,176     2,690,723
#     200,000    360,000    1.82      0.705     2.6       82,652,818    24,103,965
#   2,000,000  3,600,000   35.7       7.81      4.6      838,486,149   202,704,609
#
# The classic form's parse varies most with the load: 22.5 s on a quieter machine, against 6.4 to
# 6.8 s for the default (3.3 to 3.5 times faster).
#
# A run of more than 8,000 triangles is a union of mesh2 blocks of at most 8,000. The bound, from
# parse seconds of the 2M figure and of the same figure in one run (--one-run, 3.6 M triangles), two
# rounds each on the figure, other builds beside it:
#
#   bound              figure        one run
#   one mesh2 a run    6.89, 6.76    12.0
#    1,000             7.82, 8.16
#    2,000             8.06, 8.38
#    4,096             6.86, 7.11    7.03
#    8,000             6.40, 6.71    6.39
#   16,000             6.81, 6.49    6.58
#   32,000             7.34          6.43
#   65,536                           6.80
#
# Smaller blocks repeat more vertices where they meet and parse slower; the figure's runs of 30,000
# parse as fast whole as in blocks. What the blocks change in a 320x240 render with images: 9 of
# 76,800 pixels of the 2M figure, 48 of the figure in one run (by more than 2 of 255).
#
# Without the blocks, one run (--one-run), measured with a mesh2 form of separate index lists and six-decimal numbers:
#
#   triangles    mesh    mesh2   ratio
#       1,002    0.014   0.014    1.0
#       2,000    0.024   0.013    1.8
#       5,002    0.086   0.040    2.2
#      20,000    0.295   0.069    4.3
#      50,002    0.812   0.179    4.5
#     100,002    2.40    0.401    6.0
#     200,000   11.2     1.09    10.3
#     500,002   74.7     1.94    38.6
#   1,000,002  527       5.51    96
#
# Below some 5,000 triangles the figures are tens of milliseconds and vary as much from run to run.
# A mesh of triangles takes ever longer per triangle past some ten thousand of them; a mesh2 grows
# about in proportion to its size up to half a million, and nearly threefold from there to a million,
# which the blocks avoid.
set -euo pipefail

one_run=0
positional=()
for argument in "$@"; do
  if [[ $argument == --one-run ]]; then one_run=1; else positional+=("$argument"); fi
done
build=${positional[0]:?usage: pov_parse_bench.sh BUILD_DIR [FACES[,FACES...]] [WORK_DIR] [--one-run]}
sizes=${positional[1]:-20000,200000,2000000}
work=${positional[2]:-}
keep=1
if [[ -z "$work" ]]; then
  work=$(mktemp -d)
  keep=0
  trap 'rm -rf "$work"' EXIT
fi
povray=$(command -v povray)
mkdir -p "$work"

# The figure's materials name JPEG and TIFF maps; POV-Ray stops at a missing image, so each form
# reads a 2x2 PPM of the same name instead. Only the material include changes.
write_images() {
  local folder=$1
  sed -E -i 's/image_map\{[a-z]+ "/image_map{ppm "/; s/bump_map\{[a-z]+ "/bump_map{ppm "/' "$folder/figure_mat.inc"
  grep -oE '(image|bump)_map\{ppm "[^"]*"' "$folder/figure_mat.inc" | sed -E 's/.*"(.*)"/\1/' | sort -u |
    while read -r name; do printf 'P6\n2 2\n255\n%012d' 0 >"$folder/$name.ppm"; done
}

# All faces in the run and material of the first: the group and material lines after it go.
to_one_run() {
  awk '/^(g|usemtl) / { if (seen[$1]++) next } { print }' "$1" >"$1.one" && mv "$1.one" "$1"
}

# An expression of two numbers to two decimals (awk: bc is not on every machine).
two_decimals() {
  awk "BEGIN { printf \"%.2f\", $1 }"
}

# POV-Ray's own figure, "Parse Time: ... (12.345 seconds)".
parse_seconds() {
  grep -oE 'Parse Time: .*\(([0-9.]+) seconds\)' "$1" | sed -E 's/.*\(([0-9.]+) seconds\)/\1/' | head -1
}

printf '%-9s %-10s %-8s %14s %14s %12s\n' faces triangles form "include bytes" "parse seconds" "wall seconds"
IFS=, read -r -a face_counts <<<"$sizes"
for faces in "${face_counts[@]}"; do
  figure="$work/$faces/figure.obj"
  mkdir -p "$work/$faces"
  "$build/bench/kestrin-make-figure" "$faces" "$figure" >/dev/null
  [[ $one_run == 1 ]] && to_one_run "$figure"
  declare -A parse=() size=()
  for form in classic default; do
    out="$work/$faces/$form"
    mkdir -p "$out"
    flags=(-q --force -o "$out")
    [[ $form == classic ]] && flags+=(--classic)
    "$build/src/cli/kestrin-cli" "${flags[@]}" "$figure"
    write_images "$out"
    start=$(date +%s.%N)
    (cd "$out" && "$povray" +Ifigure.pov +W8 +H6 +WT1 -D -V -A +FP +O"$out/render.ppm" >"$out/povray.txt" 2>&1) || {
      echo "POV-Ray failed on the $form form of $faces faces; see $out/povray.txt" >&2
      exit 1
    }
    end=$(date +%s.%N)
    parse[$form]=$(parse_seconds "$out/povray.txt")
    size[$form]=$(stat -c %s "$out/figure.inc")
    [[ $form == classic ]] && triangles=$(grep -c 'triangle {' "$out/figure.inc")
    printf '%-9s %-10s %-8s %14s %14s %12.2f\n' "$faces" "$triangles" "$form" "${size[$form]}" "${parse[$form]}" \
      "$(two_decimals "$end - $start")"
  done
  echo "$faces faces: the default form parses $(two_decimals "${parse[classic]} / ${parse[default]}") times faster" \
       "than the classic one and is $(two_decimals "${size[classic]} / ${size[default]}") times smaller"
  [[ $keep == 1 ]] || rm -rf "${work:?}/$faces"
done
