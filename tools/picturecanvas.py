"""The pixel canvas the picture scripts draw on: shapes as inside(x, y) tests, supersampled,
blended over transparency and written as an RGBA PNG with plain zlib, so the output is the same on
every machine."""
import struct
import zlib


class Canvas:
    def __init__(self, width, height, samples, unit=1):
        """samples x samples tests a pixel; shape coordinates are pixels divided by unit."""
        self.w, self.h = width, height
        self.samples, self.unit = samples, unit
        self.px = [[(0, 0, 0, 0)] * width for _ in range(height)]

    def fill(self, inside, color, alpha=1.0):
        """Paints color where inside(x, y) holds."""
        n, unit = self.samples, self.unit
        offsets = [(i + 0.5) / n for i in range(n)]
        for py in range(self.h):
            for px in range(self.w):
                hits = 0
                for oy in offsets:
                    for ox in offsets:
                        if inside((px + ox) / unit, (py + oy) / unit):
                            hits += 1
                if hits:
                    self.blend(px, py, color, alpha * hits / (n * n))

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


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def rounded(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside
