#!/usr/bin/env python3
"""Draws kavri's two tray/application icons and writes them as .ico files.

icon_cn.ico: white 中 on a blue rounded square (Chinese mode, also the application icon).
icon_en.ico: white A on a slate rounded square (English mode).
Only the standard library is used, so the output is reproducible anywhere.
Usage: make_icons.py [OUTPUT_DIR] [--preview DIR]   (default OUTPUT_DIR: res/ of the tree)
"""
import os
import struct
import sys
import zlib

SIZES = [16, 20, 24, 32, 40, 48, 64, 256]
SUPERSAMPLE = 4
BLUE = (0x1E, 0x6F, 0xE0)
SLATE = (0x5A, 0x66, 0x78)
WHITE = (0xFF, 0xFF, 0xFF)


def rounded_square(size):
    """Coverage test for the background: a rounded square with a small margin."""
    margin = max(0.5, size * 0.03)
    radius = size * 0.2
    lo, hi = margin, size - margin

    def inside(x, y):
        if not (lo <= x <= hi and lo <= y <= hi):
            return False
        cx = min(max(x, lo + radius), hi - radius)
        cy = min(max(y, lo + radius), hi - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2

    return inside


def snapped_rects(size, rects):
    """Axis-aligned strokes snapped to whole pixels so small sizes stay sharp."""
    out = []
    for x0, y0, x1, y1 in rects:
        a, b = round(x0 * size), round(y0 * size)
        c, d = max(a + 1, round(x1 * size)), max(b + 1, round(y1 * size))
        out.append((a, b, c, d))
    return lambda x, y: any(a <= x < c and b <= y < d for a, b, c, d in out)


def glyph_zhong(size):
    """中: a wide box with a vertical stroke through its middle."""
    t = max(1, round(size * 0.1)) / size
    left, right, top, bottom = 0.22, 0.78, 0.32, 0.66
    mid = 0.5 - t / 2
    return snapped_rects(size, [
        (left, top, right, top + t),          # top of the box
        (left, bottom - t, right, bottom),    # bottom of the box
        (left, top, left + t, bottom),        # left side
        (right - t, top, right, bottom),      # right side
        (mid, 0.13, mid + t, 0.88),           # the vertical stroke
    ])


def thick_segment(x0, y0, x1, y1, width):
    """Convex quad around a line segment, as a point test."""
    dx, dy = x1 - x0, y1 - y0
    length = (dx * dx + dy * dy) ** 0.5
    nx, ny = -dy / length * width / 2, dx / length * width / 2
    quad = [(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)]

    def inside(x, y):
        sign = 0
        for i in range(4):
            ax, ay = quad[i]
            bx, by = quad[(i + 1) % 4]
            cross = (bx - ax) * (y - ay) - (by - ay) * (x - ax)
            if cross != 0:
                s = 1 if cross > 0 else -1
                if sign and s != sign:
                    return False
                sign = s
        return True

    return inside


def glyph_a(size):
    """A: two slanted strokes meeting at the top and a crossbar."""
    s = float(size)
    w = max(1.2, s * 0.12)
    parts = [
        thick_segment(0.5 * s, 0.14 * s, 0.24 * s, 0.86 * s, w),
        thick_segment(0.5 * s, 0.14 * s, 0.76 * s, 0.86 * s, w),
        thick_segment(0.34 * s, 0.62 * s, 0.66 * s, 0.62 * s, max(1.0, s * 0.1)),
    ]
    return lambda x, y: any(p(x, y) for p in parts)


def render(size, background, glyph_maker):
    """Returns rows of RGBA tuples, top row first, anti-aliased by supersampling."""
    bg_inside = rounded_square(size)
    glyph_inside = glyph_maker(size)
    n = SUPERSAMPLE
    offsets = [(i + 0.5) / n for i in range(n)]
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            bg_hits = glyph_hits = 0
            for oy in offsets:
                for ox in offsets:
                    x, y = px + ox, py + oy
                    if bg_inside(x, y):
                        bg_hits += 1
                        if glyph_inside(x, y):
                            glyph_hits += 1
            total = n * n
            alpha = bg_hits / total
            if bg_hits == 0:
                row.append((0, 0, 0, 0))
                continue
            mix = glyph_hits / bg_hits
            rgb = tuple(round(b + (w - b) * mix) for b, w in zip(background, WHITE))
            row.append(rgb + (round(alpha * 255),))
        rows.append(row)
    return rows


def dib_image(rows):
    """32-bit BMP entry of an .ico: header, bottom-up BGRA pixels, empty AND mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + bytes(mask_row * size)


def png_image(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    size = len(rows)
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)
    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def ico_file(images):
    """images: list of (size, rows). Sizes of 256 are stored as PNG, the rest as DIB."""
    blobs = [(size, png_image(rows) if size >= 256 else dib_image(rows)) for size, rows in images]
    out = struct.pack("<HHH", 0, 1, len(blobs))
    offset = 6 + 16 * len(blobs)
    for size, blob in blobs:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    return out + b"".join(blob for _, blob in blobs)


def main(argv):
    args = list(argv[1:])
    preview = None
    if "--preview" in args:
        i = args.index("--preview")
        preview = args[i + 1]
        del args[i:i + 2]
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = args[0] if args else os.path.join(here, "..", "..", "res")
    icons = {"icon_cn": (BLUE, glyph_zhong), "icon_en": (SLATE, glyph_a)}
    for name, (background, glyph) in icons.items():
        images = [(size, render(size, background, glyph)) for size in SIZES]
        with open(os.path.join(out_dir, name + ".ico"), "wb") as f:
            f.write(ico_file(images))
        if preview:
            os.makedirs(preview, exist_ok=True)
            for size, rows in images:
                with open(os.path.join(preview, "%s_%d.png" % (name, size)), "wb") as f:
                    f.write(png_image(rows))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
