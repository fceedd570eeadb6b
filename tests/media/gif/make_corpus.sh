#!/bin/sh
# Makes the GIF corpus of the animated view's tests with tools that Debian ships (gifsicle,
# ImageMagick's convert, gifbuild from giflib-tools), so that the files do not come from our encoder.
#   tests/media/gif/make_corpus.sh [OUTDIR]     (default: corpus/ beside this script)
# The files are committed; run this again only to change the corpus.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/corpus}
convert=/usr/bin/convert
[ -x "$convert" ] || convert=convert
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"
rm -f "$out"/*.gif

# Frame pictures: small, with a few colours each, so that every pixel counts.
$convert -size 24x16 xc:'#204080' -fill '#f0c020' -draw 'rectangle 2,2 9,7' -fill white -draw 'point 23,15' "$tmp/base.gif"
$convert -size 7x5 xc:'#e02020' -fill '#20e020' -draw 'line 0,0 6,4' "$tmp/small1.gif"
$convert -size 9x6 xc:'#20a0a0' -fill black -draw 'rectangle 3,1 5,4' "$tmp/small2.gif"
$convert -size 5x9 xc:'#a040c0' -fill '#ffffff' -draw 'line 0,8 4,0' "$tmp/small3.gif"
# Pieces with a transparent colour: magenta is made transparent below.
$convert -size 8x8 xc:magenta -fill '#10d0f0' -draw 'circle 4,4 4,1' "$tmp/t1.gif"
$convert -size 10x6 xc:magenta -fill '#f08010' -draw 'rectangle 1,1 8,4' -fill magenta -draw 'point 4,3' "$tmp/t2.gif"
$convert -size 6x10 xc:magenta -fill '#303030' -draw 'line 0,0 5,9' "$tmp/t3.gif"

# Disposal 0 (none), full frames, no transparency, loops forever.
$convert -size 12x10 xc:'#c03030' xc:'#30c030' xc:'#3030c0' -dispose None -set delay 10 -loop 0 "$out/disp0-full.gif"

# Disposal 1 (keep, "asis"), pieces at odd offsets with transparency over a full first frame, loop 3.
gifsicle --loopcount=3 --disposal=asis -d 7 "$tmp/base.gif" \
  -t '#FF00FF' -p 3,5 "$tmp/t1.gif" -p 15,9 "$tmp/t2.gif" -p 17,1 "$tmp/t3.gif" > "$out/disp1-offsets.gif"

# Disposal 2 (background) on some frames, keep on others, transparency on and off.
gifsicle --loopcount=1 -d 12 "$tmp/base.gif" \
  --disposal=background -t '#FF00FF' -p 1,1 "$tmp/t1.gif" \
  --disposal=none -p 11,3 "$tmp/small2.gif" \
  --disposal=background -t '#FF00FF' -p 13,7 "$tmp/t2.gif" \
  --disposal=asis -t '#FF00FF' -p 2,6 "$tmp/t3.gif" > "$out/disp2-mixed.gif"

# Every frame disposal 2 and transparent: frames drawn straight onto the view.
gifsicle --disposal=background -d 5 -t '#FF00FF' "$tmp/t1.gif" -p 2,2 "$tmp/t1.gif" -p 4,0 "$tmp/t1.gif" \
  > "$out/disp2-all.gif"

# Disposal 3 (previous) after a kept first frame.
gifsicle -d 9 --disposal=none "$tmp/base.gif" --disposal=previous -t '#FF00FF' -p 5,3 "$tmp/t1.gif" \
  -p 9,5 "$tmp/t2.gif" --disposal=none -p 0,0 "$tmp/small1.gif" -p 16,6 "$tmp/t3.gif" > "$out/disp3-previous.gif"

# Transparency everywhere, no full first frame (the canvas starts transparent).
gifsicle --no-loopcount --disposal=asis -d 3 -t '#FF00FF' -p 4,4 "$tmp/t1.gif" -p 0,0 "$tmp/t2.gif" \
  -p 11,2 "$tmp/t3.gif" > "$out/transparent-start.gif"

# No transparency and a first frame that leaves part of the canvas uncovered.
gifsicle --disposal=asis -d 4 -p 0,0 "$tmp/small1.gif" -p 6,3 "$tmp/small2.gif" -p 12,1 "$tmp/small3.gif" \
  > "$out/opaque-uncovered.gif"

# Local colour tables: every frame keeps its own palette.
$convert -size 10x8 gradient:'#ff0000-#0000ff' gradient:'#00ff00-#ffff00' gradient:'#000000-#ffffff' \
  -set delay 20 -loop 0 "$out/local-tables.gif"
gifsicle --info "$out/local-tables.gif" | grep -q 'local color table' || gifsicle --colors 256 \
  "$out/local-tables.gif" -o "$out/local-tables.gif"

# Interlaced rows, one and several frames, heights that are not a multiple of 8.
$convert -size 13x11 gradient:'#102030-#f0e0d0' -interlace GIF "$out/interlaced-one.gif"
gifsicle --interlace -d 6 "$tmp/base.gif" -p 2,3 "$tmp/small3.gif" -t '#FF00FF' -p 10,2 "$tmp/t3.gif" \
  > "$out/interlaced-anim.gif"

# Loop counts 0 (forever), 1 and 3; and no loop block at all.
for n in 0 1 3; do
  gifsicle --loopcount=$n -d 10 "$tmp/small1.gif" "$tmp/small2.gif" > "$out/loop$n.gif"
done

# A 1 x 1 picture, and a wide strip.
$convert -size 1x1 xc:'#abcdef' "$out/one-by-one.gif"
$convert -size 640x3 gradient:'#ff8000-#0080ff' -rotate 0 "$tmp/wide1.gif"
$convert -size 640x3 gradient:'#00ff80-#8000ff' "$tmp/wide2.gif"
gifsicle -d 2 "$tmp/wide1.gif" -p 1,0 -t '#00ff80' "$tmp/wide2.gif" > "$out/wide-strip.gif"

# A GIF87a file (no extensions at all).
$convert -size 6x4 xc:'#336699' gif87:"$out/gif87a.gif"

# Written from a text description: a comment and an unknown application extension to skip, a
# local table, a transparent index and disposal 3 on a later frame.
cat > "$tmp/desc.txt" <<'DESC'
screen width 8
screen height 6
screen colors 4
screen background 0
pixel aspect byte 0

screen map
	sort flag off
	rgb 255 255 255 is 0
	rgb 000 000 000 is 1
	rgb 255 000 000 is 2
	rgb 000 000 255 is 3
end

comment
made for the animated view's tests
end

netscape loop 2

graphics control
	disposal mode 1
	user input flag off
	delay 25
	transparent index -1
end

image # 1
image left 0
image top 0
image bits 8 by 6
01230123
12301230
23012301
30123012
01230123
12301230

graphics control
	disposal mode 3
	user input flag off
	delay 15
	transparent index 2
end

image # 2
image left 2
image top 1
image map
	sort flag off
	rgb 000 255 000 is 0
	rgb 255 255 000 is 1
	rgb 000 000 000 is 2
	rgb 255 000 255 is 3
end

image bits 5 by 4
01210
12221
01210
33333

graphics control
	disposal mode 2
	user input flag off
	delay 5
	transparent index 0
end

image # 3
image left 1
image top 3
image bits 6 by 3
012300
300210
000000
DESC
gifbuild "$tmp/desc.txt" > "$out/gifbuild-mixed.gif"

# Damaged files: cut inside the last frame's image data, cut in the header, a bad signature.
src="$out/disp2-mixed.gif"
size=$(wc -c < "$src")
head -c $((size - 12)) "$src" > "$out/truncated-frame.gif"
head -c 20 "$src" > "$out/truncated-header.gif"
{ printf 'GIF88a'; tail -c +7 "$src"; } > "$out/bad-signature.gif"
ls -l "$out"
