#!/usr/bin/env bash
# Builds the seed corpus of each fuzzer from the test fixtures and, when present, the real-world
# files beside the checkout (../shared/testdata/realworld).
#   tools/fuzz_seeds.sh OUT_DIR     writes OUT_DIR/<fuzzer>/ for every fuzzer of fuzz/
# Seeds are cut to 60 KB: the fuzzers run with -max_len=65536, where mutations stay quick.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:?usage: tools/fuzz_seeds.sh OUT_DIR}
realworld="$here/../shared/testdata/realworld"
separator=$'\n=====MTL=====\n'
limit=60000

sources=("$here/tests/data" "$here/samples")
if [ -d "$realworld" ]; then
    realworld=$(cd "$realworld" && pwd)
    sources+=("$realworld")
else
    echo "fuzz_seeds: no real-world files at $realworld; seeding from the fixtures only" >&2
fi

for fuzzer in obj_reader poser_camera poser_lights line_reader numbers export gzip_text changing_obj cli_options \
    settings texture_check image_header; do
    mkdir -p "$out/fuzz_$fuzzer"
done

seed_name() {  # a flat, unique name for a seed file
    local path=${1#"$realworld/"}
    path=${path#"$here/"}
    printf '%s' "${path//\//_}"
}

# The library an OBJ file names (first mtllib line), else the one with its base name.
library_of() {
    local obj=$1 dir name
    dir=$(dirname "$obj")
    name=$(grep -a -m1 -i '^[[:space:]]*mtllib[[:space:]]' "$obj" 2>/dev/null |
        sed -e 's/^[[:space:]]*[mM][tT][lL][lL][iI][bB][[:space:]]*//' -e 's/[[:space:]]*$//' || true)
    if [ -n "$name" ] && [ -f "$dir/$name" ]; then
        printf '%s' "$dir/$name"
    elif [ -f "${obj%.*}.mtl" ]; then
        printf '%s' "${obj%.*}.mtl"
    fi
}

while IFS= read -r -d '' obj; do
    target="$out/fuzz_obj_reader/$(seed_name "$obj")"
    mtl=$(library_of "$obj")
    {
        head -c "$limit" "$obj"
        if [ -n "$mtl" ]; then
            printf '%s' "$separator"
            head -c 4000 "$mtl"
        fi
    } > "$target"
done < <(find "${sources[@]}" -type f -iname '*.obj' -print0)

# The export takes the OBJ fuzzer's input; only the small models, so a run stays quick. A few
# hostile material libraries start it where names reach the POV-Ray files.
while IFS= read -r -d '' seed; do
    [ "$(stat -c %s "$seed")" -le 16000 ] && cp "$seed" "$out/fuzz_export/"
done < <(find "$out/fuzz_obj_reader" -type f -print0)
# The changing file: the small models as they are (they grow by their first half), and a few with
# a change of each kind (append, cut, overwrite, overwrite keeping the time) before each pass.
n=0
while IFS= read -r -d '' seed; do
    [ "$(stat -c %s "$seed")" -le 16000 ] || continue
    cp "$seed" "$out/fuzz_changing_obj/"
    for control in '\001\040' '\006\020' '\011\100' '\017\060'; do
        { head -c 8000 "$seed"; printf '\n=====CHANGE=====\n'"$control"'\0\0\0f 1 2 3\nv 1 2 3\nusemtl x\n'; } \
            > "$out/fuzz_changing_obj/change_${n}"
        n=$((n + 1))
    done
done < <(find "$out/fuzz_obj_reader" -type f -print0 | head -z -n 12)
hostile_obj=$'v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nusemtl a\nf 1/1 2/2 3/3\nusemtl b\nf 1/1 2/2 3/3\n'
n=0
for image in 'function 1,1{1}}} #fopen F concat(chr(80),chr(87),chr(78)) write #fclose F //.#debug "' \
    'C:\T\skin.jpg' 'skin.jpg # comment' 'skin.png}}' '../../elsewhere/evil.png' 'maps/new/skin.jpg' 'q"x\\.png' \
    ':Runtime:textures:skin.png' '/tmp/../elsewhere/evil.png'; do
    # The last byte, "*", chooses the texture copy among the options.
    printf '%s%snewmtl a\nKd 1 0 0\nmap_Kd %s\nnewmtl b\nKd 0 0 1\nmap_Kd %s\n# *' "$hostile_obj" "$separator" \
        "$image" "$image" > "$out/fuzz_export/hostile_$n"
    n=$((n + 1))
done

while IFS= read -r -d '' scene; do
    for fuzzer in poser_camera poser_lights; do
        head -c "$limit" "$scene" > "$out/fuzz_$fuzzer/$(seed_name "$scene")"
    done
done < <(find "${sources[@]}" -type f -iname '*.pz3' -print0)

# The line reader sees every kind of text file; a few short seeds mix the line ends.
while IFS= read -r -d '' text; do
    head -c "$limit" "$text" > "$out/fuzz_line_reader/$(seed_name "$text")"
done < <(find "${sources[@]}" -type f \( -iname '*.obj' -o -iname '*.mtl' -o -iname '*.pz3' \) -print0)
printf 'a\r\nb\rc\n\nd\r' > "$out/fuzz_line_reader/mixed_ends"
printf 'one\ntwo\x1athree\n' > "$out/fuzz_line_reader/end_mark"

# The unpacker: small texts to pack (first byte odd) and gzip files as they lie (first byte even),
# one of several members and one with zero padding.
n=0
while IFS= read -r -d '' text; do
    { printf '\001\002\006\100'; head -c 8000 "$text"; } > "$out/fuzz_gzip_text/pack_$n"
    { printf '\000'; head -c 8000 "$text" | gzip -c; } > "$out/fuzz_gzip_text/file_$n"
    n=$((n + 1))
done < <(find "$here/tests/data/form" "$here/samples" -type f \( -iname '*.obj' -o -iname '*.pz3' \) -print0)
{ printf '\000'; printf 'v 0 0 0\n' | gzip -c; printf 'f 1 1 1\n' | gzip -c; head -c 64 /dev/zero; } \
    > "$out/fuzz_gzip_text/members"

# Numbers: the malformed and extreme forms the readers meet, one per seed.
n=0
for number in 0 -0 1.5x .5 5. abc 1e39 -1e400 1e-50 nan inf 0x10 -0.004999 0.0049999999 \
    2.5 -2.5 0.125 1e10 0.333333343 123456789012345678901234567890 9223372036854775808 \
    -9223372036854775809 '  +12.5e-3' 1e 1e+ 1.e5 '-.5' 4294967297; do
    printf '%s' "$number" > "$out/fuzz_numbers/number_$n"
    n=$((n + 1))
done

# The command line: one argument a line, as the README's examples and its refusals give them.
n=0
for line in $'-o\nout\n--camera-from\nscene.pz3\n--lights-from\nscene.pz3\n--ground\n--render\n640x480\nman.obj' \
    $'-j\n8\n--light\nspot,x=3,y=4,z=-2\n--light\nparallel,rotation=30\n--force\na.obj\nb.obj' \
    $'--material\n*,diffuse=0.8/0.6/0.5,blend=no\n--material\nskin,texture=\n--scale\n1,1,1\nm.obj' \
    $'--render=0x0\n--flat=1\n--log\n--force\n--\n-m.obj' $'--megapov\n--pov37\n--aperture\n50mm\nm.obj' \
    $'--pov\na.pov\n--inc\na.inc\n--mat\na_mat.inc\n--udo\na.udo\n--no-udo\n-j4\n./10' \
    $'--classic\n--texture-path\nmaps\n--translate=1e39,0,0\n--light\nspot,shadow=maybe\nm.obj'; do
    printf '%s' "$line" > "$out/fuzz_cli_options/line_$n"
    n=$((n + 1))
done

# The window's settings file as Qt writes it, and with values no window wrote.
printf '[General]\nrecentModels=/home/u/a.obj, /home/u/b.obj, /home/u/a.obj, \ntextureFolders=/tmp, \n\n[geometry]\nscaleX=2,5\ntranslateY=1e39\nmesh2=true\nsmoothTriangles=false\n\n[moray]\nallPolygons=false\n\n[output]\nmegaPovHeader=true\npov37Header=true\n' \
    > "$out/fuzz_settings/kept"
printf '[General]\nrecentModels=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x3)\ntextureFolders=@ByteArray(\\xff\\xfe)\n[geometry]\nscaleZ=@Rect(1 2 3 4)\n' \
    > "$out/fuzz_settings/variants"

# The texture check: a tree with a content folder, links out and in loops, and stored names of
# every kind.
printf 'f model/skin.png\nd lib/Runtime/textures\nf lib/Runtime/textures/Face.JPG\nl lib/out\t../../outside\nf outside/secret.png\nl lib/loop\t.\nl model/up\t..\nl model/etc\t/etc\nf out/copy.png\nt model\n==\nskin.png\nC:\\Poser\\Runtime\\textures\\face.jpg\n../outside/secret.png\nout/secret.png\n@/outside/secret.png\n:Runtime:textures:face.jpg\netc/hostname\nup/outside/secret.png\nSKIN.PNG\ncopy.png\n\x01' \
    > "$out/fuzz_texture_check/tree"
# The same index before and after the tree changes: files removed, renamed in letter case, moved.
printf 'f model/skin.png\nd lib/Runtime/textures\nf lib/Runtime/textures/face.jpg\nd lib/a/b\nf lib/a/b/deep.png\n++\nr model/skin.png\nf model/SKIN.png\nm lib/a\tlib/c\nf out/late.png\nr lib/Runtime\nl model/late\t../out\n==\nskin.png\nface.jpg\ndeep.png\nlate.png\nlate/late.png\n\x01' \
    > "$out/fuzz_texture_check/changes"

# Image headers: the pictures of the fixtures and the real-world files, and the kinds POV-Ray stops at.
n=0
while IFS= read -r -d '' image; do
    head -c 4096 "$image" > "$out/fuzz_image_header/image_$n"
    n=$((n + 1))
done < <(find "${sources[@]}" -type f \( -iname '*.png' -o -iname '*.jp*g' -o -iname '*.bmp' -o -iname '*.tga' \
    -o -iname '*.tif*' -o -iname '*.ppm' -o -iname '*.pgm' -o -iname '*.gif' -o -iname '*.psd' \) -print0)
printf 'BM\x8a\x00\x00\x00\x00\x00\x00\x00\x8a\x00\x00\x00\x7c\x00\x00\x00\x04\x00\x00\x00\x04\x00\x00\x00\x01\x00\x18\x00' \
    > "$out/fuzz_image_header/bmp_v5"
printf 'II*\x00\x08\x00\x00\x00\x02\x00\x03\x01\x03\x00\x01\x00\x00\x00\x05\x00\x00\x00\x53\x01\x03\x00\x01\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00' \
    > "$out/fuzz_image_header/tiff_float"
printf '8BPS\x00\x01\x00\x00\x00\x00\x00\x00\x00\x03' > "$out/fuzz_image_header/psd"
printf 'P7\nWIDTH 1\n' > "$out/fuzz_image_header/pam"
