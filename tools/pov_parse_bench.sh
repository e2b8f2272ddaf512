#!/usr/bin/env bash
# How long POV-Ray takes to read the generated figure's geometry include as a mesh of triangles and
# as mesh2 blocks, rendered at a tiny size so the parse is nearly all of it, and how large each
# include is. Target: mesh2 at least 10 times faster to parse and at least 2 times smaller.
#
# usage: bash tools/pov_parse_bench.sh BUILD_DIR [FACES] [WORK_DIR]
#   BUILD_DIR  a build folder holding src/cli/kestrin-cli and bench/kestrin-make-figure
#   FACES      faces of the generated figure (default 2000000)
#   WORK_DIR   where the figure and the outputs go (default: a new temporary folder, removed after)
set -euo pipefail

build=${1:?usage: pov_parse_bench.sh BUILD_DIR [FACES] [WORK_DIR]}
faces=${2:-2000000}
work=${3:-}
if [[ -z "$work" ]]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
povray=$(command -v povray)

mkdir -p "$work"
"$build/bench/kestrin-make-figure" "$faces" "$work/figure.obj" >/dev/null

# The figure's materials name JPEG and TIFF maps; POV-Ray stops at a missing image, so each form
# reads a 2x2 PPM of the same name instead. Only the material include changes.
write_images() {
  local folder=$1
  sed -E -i 's/image_map\{[a-z]+ "/image_map{ppm "/; s/bump_map\{[a-z]+ "/bump_map{ppm "/' "$folder/figure_mat.inc"
  grep -oE '(image|bump)_map\{ppm "[^"]*"' "$folder/figure_mat.inc" | sed -E 's/.*"(.*)"/\1/' | sort -u |
    while read -r name; do printf 'P6\n2 2\n255\n%012d' 0 >"$folder/$name.ppm"; done
}

printf '%-6s %14s %14s %12s\n' form "include bytes" "parse seconds" "wall seconds"
declare -A parse size
for form in mesh mesh2; do
  out="$work/$form"
  mkdir -p "$out"
  flags=(-q --force -o "$out")
  [[ $form == mesh2 ]] && flags+=(--mesh2)
  "$build/src/cli/kestrin-cli" "${flags[@]}" "$work/figure.obj"
  write_images "$out"
  start=$(date +%s.%N)
  (cd "$out" && "$povray" +Ifigure.pov +W8 +H6 -D -V -A +FP +O"$out/render.ppm" >"$out/povray.txt" 2>&1) || {
    echo "POV-Ray failed on the $form form; see $out/povray.txt" >&2
    exit 1
  }
  end=$(date +%s.%N)
  parse[$form]=$(grep -oE 'Parse Time: .*\(([0-9.]+) seconds\)' "$out/povray.txt" | sed -E 's/.*\(([0-9.]+) seconds\)/\1/' | head -1)
  size[$form]=$(stat -c %s "$out/figure.inc")
  printf '%-6s %14s %14s %12.2f\n' "$form" "${size[$form]}" "${parse[$form]}" "$(echo "$end - $start" | bc)"
done
echo "mesh2 parses $(echo "scale=1; ${parse[mesh]} / ${parse[mesh2]}" | bc) times faster and is" \
     "$(echo "scale=2; ${size[mesh]} / ${size[mesh2]}" | bc) times smaller ($faces faces)"
