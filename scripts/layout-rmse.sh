#!/bin/bash
# How far each layout's picture is from the frame before conversion: for every
# moment the recorder's still of each layout (--layout L --cell 8x16 --as-sent:
# what the live show leaves on screen, cells kept that are nearly as good) and its
# --pixels frame are scaled to 640 x 400, blurred with sigma 4 px (what an eye
# at a distance averages) and compared by ImageMagick's RMSE, 0..1 of full scale.
#
#   scripts/layout-rmse.sh [--record PATH] [--ascii] [--color C] [--layouts "1x1 2x1 1x2 2x2"] [ORDER:ROW...]
#
# --color C: the stills as sent in that colour mode (the recorder's --color:
# palette, rgb, 256 or 16; default palette).
#
# Without moments it takes 24 spread over the show. Prints one row per moment
# and the mean, minimum and maximum per layout. Needs ImageMagick (convert,
# compare) and data/ in the current folder, as the recorder does.
set -euo pipefail

record=build/tavrin-record
mode=()
colour=palette
layouts="1x1 2x1 1x2 2x2"
while [ $# -gt 0 ]; do
    case "$1" in
    --record) record="$2"; shift 2 ;;
    --ascii) mode=(ascii); shift ;;
    --layouts) layouts="$2"; shift 2 ;;
    --color) colour="$2"; shift 2 ;;
    -*) echo "layout-rmse: unknown option $1" >&2; exit 2 ;;
    *) break ;;
    esac
done
moments=("$@")
if [ ${#moments[@]} -eq 0 ]; then
    moments=(1:32 2:32 3:32 4:0 5:32 6:8 7:48 9:32 10:16 12:0 13:32 15:48
             17:0 18:32 20:40 22:40 24:20 25:20 27:40 29:32 30:20 32:0 34:44 35:16)
fi
at=$(IFS=,; echo "${moments[*]}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The reference: the frames before conversion, the same for every layout.
mkdir -p "$work/pixels"
"$record" "${mode[@]}" --png "$work/pixels" --at "$at" --pixels > /dev/null
for layout in $layouts; do
    mkdir -p "$work/$layout"
    "$record" "${mode[@]}" --png "$work/$layout" --at "$at" --layout "$layout" --cell 8x16 --as-sent \
        --color "$colour" > /dev/null
done

blurred() {  # picture -> the same picture at 640 x 400, blurred
    convert "$1" -resize '640x400!' -blur 0x4 "$2"
}

{
    printf '%-8s' moment
    for layout in $layouts; do printf ' %8s' "$layout"; done
    printf '\n'
    for reference in "$work"/pixels/frame_*.png; do
        name=$(basename "$reference")
        moment=$(echo "$name" | sed -E 's/frame_[0-9]+_0*([0-9]+)_0*([0-9]+)\.png/\1:\2/')
        blurred "$reference" "$work/ref.png"
        printf '%-8s' "$moment"
        for layout in $layouts; do
            blurred "$work/$layout/$name" "$work/still.png"
            # compare prints "absolute (normalised)" on stderr and exits 1 when the pictures differ.
            rmse=$(compare -metric RMSE "$work/still.png" "$work/ref.png" null: 2>&1 |
                   sed -E 's/.*\((.*)\).*/\1/' || true)
            printf ' %8.4f' "$rmse"
        done
        printf '\n'
    done
} | awk '
    { print }
    NR > 1 {
        for (i = 2; i <= NF; ++i) {
            sum[i] += $i
            if (NR == 2 || $i < lo[i]) lo[i] = $i
            if (NR == 2 || $i > hi[i]) hi[i] = $i
        }
        n = NF
        rows++
    }
    END {
        printf "%-8s", "mean"; for (i = 2; i <= n; ++i) printf " %8.4f", sum[i] / rows; printf "\n"
        printf "%-8s", "min"; for (i = 2; i <= n; ++i) printf " %8.4f", lo[i]; printf "\n"
        printf "%-8s", "max"; for (i = 2; i <= n; ++i) printf " %8.4f", hi[i]; printf "\n"
    }'
