#!/usr/bin/env python3
"""Draws the content screens' pictures into resources/images: the announcement cards' band,
message and delete icons, the empty-list picture, the exam guide's two breadcrumb button
backgrounds and the personal centre's row icons and arrow, in pixels with 2x2 samples a pixel.

    tools/content-pictures.py [out-folder]
"""
import os
import sys

import picturecanvas
from picturecanvas import circle, rounded

BLUE_GREY = (91, 122, 153)
BLUE = (0, 140, 215)
NAVY = (38, 78, 122)
RED = (214, 48, 49)
GREY = (170, 176, 186)
PALE = (242, 244, 247)
WHITE = (255, 255, 255)


def Canvas(width, height):
    return picturecanvas.Canvas(width, height, samples=2)


def frame(x0, y0, x1, y1, r, w):
    outer, inner = rounded(x0, y0, x1, y1, r), rounded(x0 + w, y0 + w, x1 - w, y1 - w, max(r - w, 0))
    return lambda x, y: outer(x, y) and not inner(x, y)


def line(ax, ay, bx, by, w):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= (w / 2) ** 2
    return inside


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


def person():  # center_data, 35 x 28 points: a head over shoulders
    c = Canvas(70, 56)
    c.fill(circle(35, 17, 10), BLUE)
    c.fill(lambda x, y: y <= 50 and ((x - 35) / 20) ** 2 + ((y - 52) / 21) ** 2 <= 1, BLUE)
    return c


def padlock():  # center_safety, 35 x 28 points
    c = Canvas(70, 56)
    c.fill(frame(25, 4, 45, 36, 10, 5), BLUE)
    c.fill(rounded(17, 24, 53, 52, 4), BLUE)
    c.fill(circle(35, 36, 4), WHITE)
    c.fill(line(35, 36, 35, 44, 3), WHITE)
    return c


def arrow():  # center_down, 20 x 20 points: the row's way on
    c = Canvas(40, 40)
    c.fill(line(15, 10, 26, 20, 4), GREY)
    c.fill(line(26, 20, 15, 30, 4), GREY)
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
    'center_data@2x.png': person,
    'center_safety@2x.png': padlock,
    'center_down@2x.png': arrow,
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
