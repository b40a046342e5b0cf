#!/usr/bin/env python3
"""Draws the question page's pictures into resources/: the right and wrong marks, the favourite
icons, the analysis icons and the four buttons below a question; and the answering screen's into
resources/images/: its submit and error-report buttons, the answer card's number buttons, section
label and line, and the result's pass and fail pictures. Square, coordinates 0..1, 4x4 samples a
pixel.

    tools/page-pictures.py [out-folder]
"""
import math
import os
import sys

import picturecanvas
from picturecanvas import circle, rounded

GREEN = (46, 157, 58)
RED = (214, 48, 49)
GOLD = (242, 177, 30)
GREY = (150, 156, 166)
BLUE = (54, 107, 166)
WHITE = (255, 255, 255)


def Canvas(size):
    return picturecanvas.Canvas(size, size, samples=4, unit=size)


# ---- shapes (coordinates 0..1)

def ring(cx, cy, r, w):
    return lambda x, y: (r - w / 2) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= (r + w / 2) ** 2


def segment_distance(x, y, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def stroke(points, w):
    pairs = list(zip(points, points[1:]))
    return lambda x, y: any(segment_distance(x, y, a, b) <= w / 2 for a, b in pairs)


def polygon(points):
    def inside(x, y):
        c = False
        for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                c = not c
        return c
    return inside


def star_points(cx, cy, r_out, r_in):
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        r = r_out if i % 2 == 0 else r_in
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def arc(cx, cy, r, start, end, w):
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - r) > w / 2:
            return False
        a = math.atan2(y - cy, x - cx) % (2 * math.pi)
        s, e = start % (2 * math.pi), end % (2 * math.pi)
        return s <= a <= e if s <= e else (a >= s or a <= e)
    return inside


# ---- pictures

def mark(color, shape, size=36):
    c = Canvas(size)
    c.fill(circle(0.5, 0.5, 0.46), color)
    c.fill(shape, WHITE)
    return c


def fav(filled, size=40):
    c = Canvas(size)
    pts = star_points(0.5, 0.54, 0.46, 0.19)
    if filled:
        c.fill(polygon(pts), GOLD)
    else:
        c.fill(stroke(pts + pts[:1], 0.07), GREY)
    return c


def analysis(selected, size=40):
    c = Canvas(size)
    color = GOLD if selected else GREY
    c.fill(circle(0.5, 0.4, 0.3), color)
    c.fill(rounded(0.37, 0.62, 0.63, 0.86, 0.04), color)
    c.fill(stroke([(0.4, 0.7), (0.6, 0.7)], 0.04), WHITE)
    c.fill(stroke([(0.4, 0.78), (0.6, 0.78)], 0.04), WHITE)
    return c


def button(color, symbol, size=128):
    c = Canvas(size)
    c.fill(rounded(0.08, 0.08, 0.92, 0.92, 0.18), color)
    c.fill(symbol, WHITE)
    return c


PICTURES = {
    'right.png': lambda: mark(GREEN, stroke([(0.27, 0.52), (0.44, 0.68), (0.74, 0.34)], 0.11)),
    'wrong.png': lambda: mark(RED, lambda x, y: stroke([(0.32, 0.32), (0.68, 0.68)], 0.11)(x, y)
                              or stroke([(0.68, 0.32), (0.32, 0.68)], 0.11)(x, y)),
    'ic_t_fav_true.png': lambda: fav(True),
    'ic_t_fav_false.png': lambda: fav(False),
    'ic_t_analysis.png': lambda: analysis(False),
    'ic_t_analysis_s.png': lambda: analysis(True),
    'favBtn.png': lambda: button(BLUE, stroke(star_points(0.5, 0.53, 0.3, 0.125) + star_points(0.5, 0.53, 0.3, 0.125)[:1], 0.05)),
    'favCancelBtn.png': lambda: button(GOLD, polygon(star_points(0.5, 0.53, 0.3, 0.125))),
    'ic_t_note.png': lambda: button(BLUE, lambda x, y: stroke([(0.3, 0.25), (0.7, 0.25), (0.7, 0.75), (0.3, 0.75), (0.3, 0.25)], 0.05)(x, y)
                                    or any(stroke([(0.38, h), (0.62, h)], 0.045)(x, y) for h in (0.38, 0.5, 0.62))),
    'ic_chongzuo.png': lambda: button(GREEN, lambda x, y: arc(0.5, 0.52, 0.22, math.radians(-60), math.radians(220), 0.07)(x, y)
                                      or polygon([(0.62, 0.19), (0.78, 0.36), (0.56, 0.40)])(x, y)),
    'ic_t_submit2.png': lambda: button(RED, lambda x, y: stroke([(0.32, 0.24), (0.64, 0.24), (0.64, 0.78), (0.32, 0.78), (0.32, 0.24)], 0.05)(x, y)
                                       or stroke([(0.44, 0.55), (0.54, 0.65), (0.76, 0.38)], 0.07)(x, y)),
}


def card_button(fill, edge, size=104):
    c = Canvas(size)
    c.fill(rounded(0.04, 0.04, 0.96, 0.96, 0.16), edge)
    c.fill(rounded(0.09, 0.09, 0.91, 0.91, 0.12), fill)
    return c


def label_background(size=60):
    c = Canvas(size)
    c.fill(rounded(0.02, 0.1, 0.98, 0.9, 0.3), BLUE)
    return c


def line(size=28):
    c = Canvas(size)
    c.fill(lambda x, y: 0.35 < y < 0.65, GREY)
    return c


def verdict(passed, size=200):
    c = Canvas(size)
    color = GREEN if passed else RED
    c.fill(ring(0.5, 0.5, 0.44, 0.06), color)
    if passed:
        c.fill(stroke([(0.3, 0.52), (0.45, 0.67), (0.72, 0.36)], 0.08), color)
    else:
        c.fill(lambda x, y: stroke([(0.34, 0.34), (0.66, 0.66)], 0.08)(x, y) or stroke([(0.66, 0.34), (0.34, 0.66)], 0.08)(x, y), color)
    return c


SCREEN_PICTURES = {
    'ic_t_submit@2x.png': lambda: button(RED, lambda x, y: stroke([(0.32, 0.24), (0.64, 0.24), (0.64, 0.78), (0.32, 0.78), (0.32, 0.24)], 0.05)(x, y)
                                         or stroke([(0.44, 0.55), (0.54, 0.65), (0.76, 0.38)], 0.07)(x, y), size=80),
    'ic_t_wrongredo@2x.png': lambda: button(GOLD, lambda x, y: stroke([(0.5, 0.24), (0.5, 0.6)], 0.08)(x, y)
                                            or circle(0.5, 0.74, 0.05)(x, y), size=80),
    'testcard_white_btn@2x.png': lambda: card_button(WHITE, GREY),
    'testcard_blue_btn@2x.png': lambda: card_button((200, 220, 245), BLUE),
    'testcard_green_btn@2x.png': lambda: card_button((205, 238, 208), GREEN),
    'testcard_red_btn@2x.png': lambda: card_button((248, 212, 212), RED),
    'testcard_text_background@2x.png': lambda: label_background(),
    'testcard_line@2x.png': lambda: line(),
    'testpass@2x.png': lambda: verdict(True),
    'testnopass@2x.png': lambda: verdict(False),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'resources')
    for name, draw in PICTURES.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(draw().png())
    os.makedirs(os.path.join(out, 'images'), exist_ok=True)
    for name, draw in SCREEN_PICTURES.items():
        with open(os.path.join(out, 'images', name), 'wb') as f:
            f.write(draw().png())


if __name__ == '__main__':
    main()
