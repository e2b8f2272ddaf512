#!/usr/bin/env bash
# How long POV-Ray itself takes to parse the generated figure in the classic form (--classic: a mesh
# of triangles per run) and in the default form (mesh2 blocks): the "Parse Time" of POV-Ray's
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
# mixed triangles and quads, 1.8 triangles a face; 120 runs of some 30,000 triangles at 2M). Two
# rounds of the script, each beside a round of the build before (mesh2 blocks of 8,000 triangles in
# file order), load 3 to 9:
#
#   faces      triangles   classic        default        before         ratio       include bytes (classic, default)
#      20,000     36,000   0.185, 0.188   0.085, 0.090   0.083, 0.084   2.1 to 2.2      8,145,176     2,690,723
#     200,000    360,000   1.94, 2.03     0.753, 0.731   0.779, 0.711   2.6 to 2.8     82,652,818    23,467,723
#   2,000,000  3,600,000   21.8, 21.5     6.05, 6.14     6.68, 6.64     3.5 to 3.6    838,486,149   177,553,544
#
# The figure before parsed 3.2 to 3.3 times faster than the classic form in the same rounds.
#
# A run of more than 500 triangles is a union of mesh2 blocks of at most 500, each a compact patch
# of faces that share vertices (grown over them from the run's first face not yet in a block), so
# few vertices are written twice where blocks meet. The bound, from parse seconds of the 2M figure,
# four rounds side by side at load 3 to 4 (patches, each run cut whole; "8,000 in file order" is the
# form before; cut in pieces of 16,384 faces, as written now, the 500 bound writes 2,067,720):
#
#   bound                   parse seconds              vertices written
#   8,000 in file order     6.87, 6.63, 6.94, 6.50     2,282,280
#   1,000                   6.23, 6.69, 5.99, 5.96     1,980,000
#     700                   6.36, 6.11, 6.02, 5.81     2,005,920
#     500                   6.29, 6.22, 6.38, 5.76     2,040,000
#     350                   6.40, 6.01, 6.31, 6.07     2,182,680
#
# and in rounds at load 7 to 28: 250 6.42, 6.27, 6.21 (500: 5.87, 6.02, 5.99); 2,000 and 8,000 as
# patches within the spread of 8,000 in file order. The one mesh2 of a whole run (1,921,920
# vertices) parses no faster than the blocks in file order: a mesh of some hundreds of triangles
# is what POV-Ray reads fastest per triangle (valgrind: 13 % fewer instructions for 500-triangle
# patches than for 8,000 in file order on eight of the figure's runs), and smaller patches write
# too many vertices twice. POV-Ray spends about a third of the parse in sscanf and strtod, once per
# number, so the count of numbers sets the time: leaving out every normal saves 18 %, writing each
# normal as "<1,1,1>" 7 %, leaving out the commas between the vectors (POV-Ray does not need them)
# or every minus sign nothing that can be measured. The figure's runs already go without
# normal_indices and uv_indices (each corner's vertex, normal and texture vertex share a number).
# What the blocks change in a 320x240 render with images, against the blocks before: 8 of 76,800
# pixels of the 2M figure, 8 of the figure in one run.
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
