#!/usr/bin/env bash
# The wall time of kestrin-cli --preview against --render at 320x240 on the generated figure, the
# two run one after the other in each round (the machine is shared: the rounds give the spread),
# each into a new folder, as a user runs them.
#
# usage: bash tools/preview_bench.sh BUILD_DIR [FACES[,FACES...]] [ROUNDS] [WORK_DIR]
#   BUILD_DIR  a build folder holding src/cli/kestrin-cli and bench/kestrin-make-figure
#   FACES      faces of the generated figure, one block of rows per size (default 200000,2000000)
#   ROUNDS     rounds per size (default 3)
#   WORK_DIR   where the figures and the outputs go (default: a new temporary folder, removed after)
set -euo pipefail

build=${1:?usage: preview_bench.sh BUILD_DIR [FACES[,FACES...]] [ROUNDS] [WORK_DIR]}
sizes=${2:-200000,2000000}
rounds=${3:-3}
work=${4:-}
if [[ -z "$work" ]]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
cli="$build/src/cli/kestrin-cli"
mkdir -p "$work"

seconds_of() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk "BEGIN { printf \"%.2f\", $end - $start }"
}

printf '%-9s %-6s %10s %10s %7s\n' faces round render preview ratio
IFS=, read -r -a face_counts <<<"$sizes"
for faces in "${face_counts[@]}"; do
  figure="$work/$faces/figure.obj"
  mkdir -p "$work/$faces"
  "$build/bench/kestrin-make-figure" "$faces" "$figure" >/dev/null
  for round in $(seq "$rounds"); do
    rm -rf "$work/$faces/render" "$work/$faces/preview"
    render=$(seconds_of "$cli" -q -o "$work/$faces/render" --render "$figure")
    preview=$(seconds_of "$cli" -q -o "$work/$faces/preview" --preview "$figure")
    printf '%-9s %-6s %10s %10s %7s\n' "$faces" "$round" "$render" "$preview" \
      "$(awk "BEGIN { printf \"%.2f\", $preview / $render }")"
  done
  rm -rf "${work:?}/$faces"
done
