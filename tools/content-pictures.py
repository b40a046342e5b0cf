#!/usr/bin/env python3
"""Draws the content screens' pictures into resources/images: the announcement cards' band,
message and delete icons, the empty-list picture and the exam guide's two breadcrumb button
backgrounds. Plain Python (zlib), shapes with 2x2 supersampling, so the output is the same on
every machine.

    tools/content-pictures.py [out-folder]
"""
import os
import struct
import sys
import zlib

BLUE_GREY = (91, 122, 153)
BLUE = (0, 140, 215)
NAVY = (38, 78, 122)
RED = (214, 48, 49)
GREY = (170, 176, 186)
PALE = (242, 244, 247)
WHITE = (255, 255, 255)


class Canvas:
    def __init__(self, width, height):
        self.w, self.h = width, height
        self.px = [[(0, 0, 0, 0)] * width for _ in range(height)]

    def fill(self, inside, color, alpha=1.0):
        """Paints color where inside(x, y) holds, x and y in pixels, with 2x2 samples a pixel."""
        offsets = (0.25, 0.75)
        for py in range(self.h):
            for px in range(self.w):
                hits = sum(1 for oy in offsets for ox in offsets if inside(px + ox, py + oy))
                if hits:
                    self.blend(px, py, color, alpha * hits / 4)

    def blend(self, x, y, color, a):
        r, g, b, da = self.px[y][x]
        da /= 255
        oa = a + da * (1 - a)
        if oa <= 0:
            return
        mix = [(c * a + d * da * (1 - a)) / oa for c, d in zip(color, (r, g, b))]
        self.px[y][x] = (round(mix[0]), round(mix[1]), round(mix[2]), round(oa * 255))

    def png(self):
        raw = b''.join(b'\0' + b''.join(bytes(p) for p in row) for row in self.px)

        def chunk(kind, data):
            c = kind + data
            return struct.pack('>I', len(data)) + c + struct.pack('>I', zlib.crc32(c) & 0xffffffff)
        head = struct.pack('>IIBBBBB', self.w, self.h, 8, 6, 0, 0, 0)
        return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', head) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')


def rounded(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def frame(x0, y0, x1, y1, r, w):
    outer, inner = rounded(x0, y0, x1, y1, r), rounded(x0 + w, y0 + w, x1 - w, y1 - w, max(r - w, 0))
    return lambda x, y: outer(x, y) and not inner(x, y)


def line(ax, ay, bx, by, w):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= (w / 2) ** 2
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def envelope(c, x0, y0, x1, y1, w, color):
    c.fill(frame(x0, y0, x1, y1, w, w), color)
    midx, midy = (x0 + x1) / 2, y0 + (y1 - y0) * 0.55
    c.fill(line(x0 + w, y0 + w, midx, midy, w), color)
    c.fill(line(x1 - w, y0 + w, midx, midy, w), color)


def band():  # center_topbluegrey, 280 x 15 points
    c = Canvas(560, 30)
    c.fill(rounded(0, 0, 560, 40, 10), BLUE_GREY)
    return c


def message():  # center_message, 35 x 28 points
    c = Canvas(70, 56)
    envelope(c, 12, 12, 58, 46, 4, BLUE)
    return c


def delete():  # center_delect, 30 x 30 points
    c = Canvas(60, 60)
    c.fill(circle(30, 30, 20), RED)
    c.fill(line(22, 22, 38, 38, 5), WHITE)
    c.fill(line(38, 22, 22, 38, 5), WHITE)
    return c


def no_inform():  # center_noinform, laid over a whole screen (320 x 480 points)
    c = Canvas(320, 480)
    c.fill(lambda x, y: True, PALE)
    envelope(c, 110, 160, 210, 228, 4, GREY)
    c.fill(line(100, 240, 220, 148, 5), GREY)
    return c


def bar_button(width):  # barButtonItem_50 and _70: 30 points high, the left edge pointed
    c = Canvas(width, 60)
    body = rounded(16, 4, width - 2, 56, 8)
    point = lambda x, y: x >= 2 and abs(y - 30) <= (x - 2) * 26 / 16 and x <= 24
    c.fill(lambda x, y: body(x, y) or point(x, y), NAVY)
    return c


PICTURES = {
    'center_topbluegrey@2x.png': band,
    'center_message@2x.png': message,
    'center_delect@2x.png': delete,
    'center_noinform.png': no_inform,
    'barButtonItem_50@2x.png': lambda: bar_button(100),
    'barButtonItem_70@2x.png': lambda: bar_button(150),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'resources', 'images')
    os.makedirs(out, exist_ok=True)
    for name, draw in PICTURES.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(draw().png())


if __name__ == '__main__':
    main()
