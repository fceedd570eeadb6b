#!/usr/bin/env python3
"""The animated view's composed frames against independent tools.

    compare.py ZORVAN_GIF CONVERT GIFSICLE FILE...

For every file, zorvan-gif writes the frames the view composes; they must equal ImageMagick's
coalesced frames pixel for pixel (fully transparent pixels count as equal whatever their colour),
and the delays and the loop count must equal what gifsicle reports. Files the view must refuse
(named bad-* or truncated-header*) must give {"error": ...} and exit status 2; a file cut inside its
last frame (truncated-frame.gif, cut from disp2-mixed.gif) must keep the frames before the cut.

One difference is by design: where no opaque pixel has shown yet, the view shows nothing (its
background), while ImageMagick fills the canvas with the logical screen's background colour when the
first frame has no transparent colour. Such pixels must be that colour in ImageMagick's frame and
transparent in ours.
"""
import json
import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, idat = 8, b""
    while at < len(data):
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + size]
        at += size + 12
        if kind == b"IHDR":
            w, h, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour == 6, path
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = 4 * w
    rows = []
    for y in range(h):
        row = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        assert row[0] == 0, "zorvan-gif writes unfiltered rows"
        rows.append(row[1:])
    return w, h, b"".join(rows)


def magick_frames(convert, path, tmp):
    info = subprocess.run([convert, path, "-coalesce", "-format", "%w %h\n", "info:"],
                          capture_output=True, text=True).stdout.split("\n")
    sizes = [tuple(map(int, line.split())) for line in info if line.strip()]
    subprocess.run([convert, path, "-coalesce", "-depth", "8", "+adjoin",
                    "rgba:" + os.path.join(tmp, "im-%d.rgba")], capture_output=True)
    frames = []
    for i, (w, h) in enumerate(sizes):
        with open(os.path.join(tmp, "im-%d.rgba" % i), "rb") as f:
            frames.append((w, h, f.read()))
    return frames


def gifsicle_info(gifsicle, path):
    text = subprocess.run([gifsicle, "--info", path], capture_output=True, text=True).stdout
    loops = 0
    m = re.search(r"loop count (\d+)", text)
    if m:
        loops = int(m.group(1))
    delays = []
    for block in re.split(r"\n  \+ image #", text)[1:]:
        d = re.search(r"delay ([\d.]+)s", block)
        delays.append(round(float(d.group(1)) * 1000) if d else 0)
    return loops, delays


def same_pixel(a, b):
    return (a[3] == 0 and b[3] == 0) or a == b


def screen_background(path):
    """The logical screen's background colour (RGBA), or None without a global colour table."""
    with open(path, "rb") as f:
        head = f.read(13 + 3 * 256)
    if len(head) < 13 or not head[10] & 0x80:
        return None
    at = 13 + 3 * head[11]
    return bytes(head[at:at + 3]) + b"\xff" if at + 3 <= len(head) else None


def compare_frame(ours, theirs, drawn, background):
    """None when equal, else a description of the first difference. drawn(x, y): an opaque pixel
    has shown there in this frame or an earlier one."""
    ow, oh, op = ours
    tw, th, tp = theirs
    if tw < ow or th < oh:
        return "ImageMagick's canvas %dx%d is smaller than ours %dx%d" % (tw, th, ow, oh)
    for y in range(th):
        for x in range(tw):
            t = tp[4 * (y * tw + x):4 * (y * tw + x) + 4]
            if x < ow and y < oh:
                o = op[4 * (y * ow + x):4 * (y * ow + x) + 4]
            else:
                o = b"\0\0\0\0"  # beyond the frames: nothing is drawn there
            if same_pixel(o, t):
                continue
            if o[3] == 0 and t == background and not drawn(x, y):
                continue
            return "pixel %d,%d: ours %s, ImageMagick %s" % (x, y, tuple(o), tuple(t))
    return None


def check(zgif, convert, gifsicle, path):
    name = os.path.basename(path)
    with tempfile.TemporaryDirectory() as tmp:
        outdir = os.path.join(tmp, "out")
        run = subprocess.run([zgif, path, outdir], capture_output=True, text=True)
        lines = [json.loads(line) for line in run.stdout.splitlines() if line.strip()]
        if name.startswith("bad-") or name.startswith("truncated-header"):
            if run.returncode != 2 or len(lines) != 1 or "error" not in lines[0]:
                return "expected an error, got status %d: %s" % (run.returncode, run.stdout)
            return None
        if run.returncode != 0:
            return "zorvan-gif failed: %s %s" % (run.stdout, run.stderr)
        frames, summary = lines[:-1], lines[-1]
        source = path
        if name == "truncated-frame.gif":
            source = os.path.join(os.path.dirname(path), "disp2-mixed.gif")
        theirs = magick_frames(convert, source, tmp)
        loops, delays = gifsicle_info(gifsicle, source)
        if source != path:
            if len(frames) != len(delays) - 1:
                return "a file cut in its last frame keeps %d of %d frames" % (len(frames), len(delays))
            delays = delays[:len(frames)]
            theirs = theirs[:len(frames)]
        background = screen_background(source)
        opaque = None
        if len(frames) != len(theirs) or len(frames) != len(delays):
            return "%d frames, ImageMagick %d, gifsicle %d" % (len(frames), len(theirs), len(delays))
        if summary["loops"] != loops:
            return "loops %d, gifsicle %d" % (summary["loops"], loops)
        for i, f in enumerate(frames):
            if f["delay"] != delays[i]:
                return "frame %d: delay %d ms, gifsicle %d ms" % (i + 1, f["delay"], delays[i])
            ours = read_png(os.path.join(outdir, f["png"]))
            ow, oh, op = ours
            if opaque is None:
                opaque = bytearray(ow * oh)
            for k in range(ow * oh):
                if op[4 * k + 3]:
                    opaque[k] = 1

            def drawn(x, y, w=ow, h=oh):
                return x < w and y < h and opaque[y * w + x] == 1
            diff = compare_frame(ours, theirs[i], drawn, background)
            if diff:
                return "frame %d: %s" % (i + 1, diff)
    return None


def main():
    zgif, convert, gifsicle, files = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    failed = 0
    for path in files:
        why = check(zgif, convert, gifsicle, path)
        print("%-28s %s" % (os.path.basename(path), "ok" if why is None else "FAIL: " + why))
        failed += why is not None
    print("%d files, %d failed" % (len(files), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
