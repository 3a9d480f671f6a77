#!/usr/bin/env python3
"""Draws the artwork of the suite: the four pack pictures (PNG), the scan registry icons
(ICO, 16, 32 and 48 pixels) and the windows' pictures (PNG at 1x and 2x, in window/), using
the standard library only. Usage: make_pictures.py OUTPUT_FOLDER"""

import math
import os
import struct
import sys
import zlib

# A 5 x 7 pixel font for the few words drawn here.
FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    " ": ["00000"] * 7,
}


class Canvas:
    def __init__(self, width, height, colour=(0, 0, 0, 255)):
        self.width, self.height = width, height
        self.pixels = [list(colour) for _ in range(width * height)]

    def blend(self, x, y, colour, alpha=1.0):
        if 0 <= x < self.width and 0 <= y < self.height:
            p = self.pixels[y * self.width + x]
            a = alpha * colour[3] / 255.0 if len(colour) > 3 else alpha
            for i in range(3):
                p[i] = int(round(p[i] * (1 - a) + colour[i] * a))
            p[3] = max(p[3], int(round(255 * a)))

    def gradient(self, top, bottom, horizontal=False):
        for y in range(self.height):
            for x in range(self.width):
                t = x / max(1, self.width - 1) if horizontal else y / max(1, self.height - 1)
                self.pixels[y * self.width + x] = [int(round(top[i] + (bottom[i] - top[i]) * t)) for i in range(3)] + [255]

    def disc(self, cx, cy, radius, colour, soft=1.5):
        for y in range(int(cy - radius - 2), int(cy + radius + 3)):
            for x in range(int(cx - radius - 2), int(cx + radius + 3)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if d < radius + soft:
                    self.blend(x, y, colour, min(1.0, (radius + soft - d) / (2 * soft)))

    def ring(self, cx, cy, radius, thickness, colour):
        for y in range(int(cy - radius - thickness - 2), int(cy + radius + thickness + 3)):
            for x in range(int(cx - radius - thickness - 2), int(cx + radius + thickness + 3)):
                d = abs(math.hypot(x + 0.5 - cx, y + 0.5 - cy) - radius)
                if d < thickness:
                    self.blend(x, y, colour, min(1.0, thickness - d))

    def rect(self, x0, y0, x1, y1, colour, alpha=1.0):
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.blend(x, y, colour, alpha)

    def text(self, x, y, words, scale, colour, spacing=1):
        for ch in words:
            glyph = FONT[ch]
            for row, bits in enumerate(glyph):
                for col, bit in enumerate(bits):
                    if bit == "1":
                        self.rect(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, colour)
            x += (5 + spacing) * scale
        return x

    @staticmethod
    def text_width(words, scale, spacing=1):
        return len(words) * (5 + spacing) * scale - spacing * scale


def png_bytes(canvas):
    raw = bytearray()
    for y in range(canvas.height):
        raw.append(0)
        for x in range(canvas.width):
            raw.extend(canvas.pixels[y * canvas.width + x])

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


def ico_bytes(canvases):
    """An icon file with one 32-bit bitmap image per canvas."""
    images = []
    for c in canvases:
        info = struct.pack("<IiiHHIIiiII", 40, c.width, c.height * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        xor = bytearray()
        for y in reversed(range(c.height)):
            for x in range(c.width):
                r, g, b, a = c.pixels[y * c.width + x]
                xor.extend((b, g, r, a))
        mask_row = ((c.width + 31) // 32) * 4
        and_mask = bytearray()
        for y in reversed(range(c.height)):
            row = bytearray(mask_row)
            for x in range(c.width):
                if c.pixels[y * c.width + x][3] == 0:
                    row[x // 8] |= 0x80 >> (x % 8)
            and_mask.extend(row)
        images.append(info + bytes(xor) + bytes(and_mask))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for c, data in zip(canvases, images):
        out += struct.pack("<BBBBHHII", c.width % 256, c.height % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


NAVY, TEAL, MINT, WHITE = (18, 38, 82), (20, 118, 140), (120, 220, 190), (255, 255, 255, 255)


def splash():
    c = Canvas(300, 462)
    c.gradient(NAVY, TEAL)
    for i in range(9):   # soft bubbles rising from the bottom
        c.disc(30 + i * 31, 440 - (i * 53) % 190, 10 + (i * 7) % 22, MINT + (40,))
    # Everything above 264 pixels: the splash window writes its version text below that.
    c.ring(150, 100, 60, 7, WHITE)
    c.disc(150, 100, 42, MINT + (255,))
    c.rect(128, 80, 172, 88, NAVY + (255,))
    c.rect(128, 96, 172, 104, NAVY + (255,))
    c.rect(128, 112, 160, 120, NAVY + (255,))
    for words, y, scale in (("VELMORA", 180, 5), ("PROFESSIONAL", 224, 3)):
        c.text((300 - Canvas.text_width(words, scale)) // 2, y, words, scale, WHITE)
    return c


def orlunde():
    c = Canvas(295, 53, (0, 0, 0, 0))
    # Sits on the splash's darker lower half, so it is drawn light.
    c.disc(26, 26, 21, MINT + (255,))
    c.ring(26, 26, 13, 4, NAVY + (255,))
    c.text(58, 12, "ORLUNDE", 4, WHITE)
    return c


def timer():
    c = Canvas(428, 15)
    for x in range(c.width):   # one full colour cycle, so the strip scrolls without a seam
        t = x / c.width * 2 * math.pi
        colour = tuple(int(128 + 100 * math.sin(t + shift)) for shift in (0, 2.1, 4.2))
        for y in range(c.height):
            shade = 1.0 - abs(y - 7) / 14.0
            c.pixels[y * c.width + x] = [int(v * shade + 30 * (1 - shade)) for v in colour] + [255]
    return c


def side():
    c = Canvas(164, 314)
    c.gradient(TEAL, NAVY)
    for i in range(6):
        c.disc(20 + (i * 47) % 140, 40 + i * 48, 14 + (i * 5) % 16, MINT + (50,))
    c.ring(82, 230, 36, 5, WHITE)
    c.disc(82, 230, 22, MINT + (255,))
    c.text((164 - Canvas.text_width("VELMORA", 3)) // 2, 40, "VELMORA", 3, WHITE)
    return c


def icon(size, colour, mark):
    c = Canvas(size, size, (0, 0, 0, 0))
    r = size / 2 - 1
    c.disc(size / 2, size / 2, r, colour + (255,), soft=1.0)
    u = size / 16.0

    def box(x0, y0, x1, y1, paint=WHITE):
        c.rect(int(x0 * u), int(y0 * u), max(int(x1 * u), int(x0 * u) + 1), max(int(y1 * u), int(y0 * u) + 1), paint)

    if mark == "bin":
        box(5, 5, 11, 12)
        box(4, 4, 12, 5)
    elif mark == "globe":
        c.ring(size / 2, size / 2, 4 * u, max(1.0, u), WHITE)
        box(3, 7.5, 13, 8.6)
    elif mark == "lines":
        for row in range(3):
            box(4, 5 + 3 * row, 12, 6.1 + 3 * row)
    elif mark == "picture":   # a framed landscape
        box(3.5, 4.5, 12.5, 11.5)
        box(4.5, 5.5, 11.5, 10.5, colour + (255,))
        c.disc(9.5 * u, 7 * u, 1.2 * u, WHITE, soft=0.8)
        for i in range(4):
            box(4.5 + i, 10 - i, 8.5 - i * 0.5, 10.5)
    elif mark == "stack":     # layered discs of a cache
        for i in range(3):
            box(4, 4 + 3 * i, 12, 6 + 3 * i)
            box(5, 5 + 3 * i, 11, 5.6 + 3 * i, colour + (255,))
    elif mark == "braces":    # { } of source and build tools
        for x0, x1 in ((4, 5.2), (10.8, 12)):
            box(x0, 4, x1, 12)
        box(5, 4, 6.2, 5.1)
        box(5, 10.9, 6.2, 12)
        box(9.8, 4, 11, 5.1)
        box(9.8, 10.9, 11, 12)
        box(3, 7.5, 4.2, 8.5)
        box(11.8, 7.5, 13, 8.5)
    elif mark == "trash":     # a bin with a lid and ribs
        box(5, 6, 11, 12.5)
        box(4, 4.5, 12, 5.5)
        box(7, 3.5, 9, 4.5)
        for x in (6.5, 8, 9.5):
            box(x - 0.1, 7, x + 0.5, 11.5, colour + (255,))
    elif mark == "copy":      # two overlapping pages
        box(6, 3.5, 12, 10.5)
        box(4, 5.5, 10, 12.5, colour + (255,))
        box(4, 5.5, 10, 12.5)
        box(5, 6.5, 9, 11.5, colour + (255,))
    elif mark == "arrow":     # a download arrow onto a tray
        box(7, 3.5, 9, 8.5)
        for i in range(4):
            box(4.5 + i, 8 + i * 0.9, 11.5 - i, 8.9 + i * 0.9)
        box(4, 12, 12, 13)
    elif mark == "window":    # four panes
        for x0 in (4, 8.5):
            for y0 in (4, 8.5):
                box(x0, y0, x0 + 3.5, y0 + 3.5)
    elif mark == "bolt":      # a crash
        for i in range(5):
            box(8 - i * 0.6, 3 + i, 10 - i * 0.6, 4 + i)
        box(5.5, 7.5, 10.5, 8.5)
        for i in range(5):
            box(7.5 - i * 0.6, 8.5 + i * 0.9, 9.2 - i * 0.6, 9.4 + i * 0.9)
    elif mark == "ring":      # an empty file: nothing inside
        c.ring(size / 2, size / 2, 4 * u, max(1.0, u * 0.9), WHITE)
    elif mark == "shield":
        box(4.5, 3.5, 11.5, 8.5)
        for i in range(5):
            box(4.5 + i * 0.75, 8.5 + i, 11.5 - i * 0.75, 9.5 + i)
        box(7.5, 5, 8.5, 11, colour + (255,))
        box(5.5, 7, 10.5, 8, colour + (255,))
    elif mark == "lock":
        c.ring(size / 2, 6.2 * u, 2.4 * u, max(1.0, u * 0.8), WHITE)
        box(4.5, 7, 11.5, 12.5)
        box(7.5, 8.5, 8.5, 11, colour + (255,))
    else:
        c.disc(size / 2, size / 2, 3 * u, WHITE, soft=1.0)
    return c


ICONS = {
    "default": ((90, 90, 110), "dot"),
    "temporary": (TEAL, "bin"),
    "internet": ((40, 90, 200), "globe"),
    "logs": ((200, 120, 30), "lines"),
    "caution": ((200, 40, 40), "dot"),
    "thumbnail": ((60, 150, 90), "picture"),
    "cache": ((30, 140, 170), "stack"),
    "developer": ((110, 70, 170), "braces"),
    "trash": ((120, 120, 130), "trash"),
    "backup": ((180, 140, 40), "copy"),
    "download": ((40, 130, 210), "arrow"),
    "foreign": ((150, 90, 60), "window"),
    "crash": ((190, 60, 50), "bolt"),
    "empty": ((140, 150, 160), "ring"),
    "shield": ((30, 120, 70), "shield"),
    "private": ((150, 30, 60), "lock"),
}


# ---- the Scan Report's pictures: the report's picture list, the drive pictures and the
# report's marks. Each is drawn on a 16-unit grid at its size and at twice its size, so that
# every edge falls on whole pixels at 1x and 2x.

class Grid:
    """A canvas addressed in units of a 16-unit square."""

    def __init__(self, size):
        self.c = Canvas(size, size, (0, 0, 0, 0))
        self.u = size / 16.0

    def px(self, v):
        return int(round(v * self.u))

    def box(self, x0, y0, x1, y1, colour):
        self.c.rect(self.px(x0), self.px(y0), max(self.px(x1), self.px(x0) + 1), max(self.px(y1), self.px(y0) + 1),
                    colour if len(colour) == 4 else colour + (255,))

    def clear(self, x0, y0, x1, y1):
        for y in range(max(0, self.px(y0)), min(self.c.height, self.px(y1))):
            for x in range(max(0, self.px(x0)), min(self.c.width, self.px(x1))):
                self.c.pixels[y * self.c.width + x] = [0, 0, 0, 0]

    def hole(self, cx, cy, r):
        for y in range(self.c.height):
            for x in range(self.c.width):
                if math.hypot(x + 0.5 - cx * self.u, y + 0.5 - cy * self.u) < r * self.u:
                    self.c.pixels[y * self.c.width + x] = [0, 0, 0, 0]

    def frame(self, x0, y0, x1, y1, fill, edge):
        self.box(x0, y0, x1, y1, edge)
        t = 1 / self.u   # one pixel, whatever the scale
        self.box(x0 + t, y0 + t, x1 - t, y1 - t, fill)

    def disc(self, cx, cy, r, colour):
        self.c.disc(cx * self.u, cy * self.u, r * self.u, colour if len(colour) == 4 else colour + (255,), soft=0.35)

    def ring(self, cx, cy, r, width, colour):
        self.c.ring(cx * self.u, cy * self.u, r * self.u, max(0.6, width * self.u / 2), colour + (255,))

    def line(self, x0, y0, x1, y1, width, colour):
        """A straight stroke with soft edges."""
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * self.u * 3) + 1
        for i in range(steps + 1):
            t = i / steps
            self.c.disc((x0 + (x1 - x0) * t) * self.u, (y0 + (y1 - y0) * t) * self.u, width * self.u / 2,
                        colour + (255,), soft=0.5)


def shade(colour, factor):
    return tuple(max(0, min(255, int(round(v * factor)))) for v in colour)


FOLDER, FOLDER_READ = (236, 186, 64), (178, 174, 160)
PAGE, PAGE_EDGE = (252, 252, 250), (120, 128, 140)
BAND = {11: (204, 40, 36), 12: (236, 150, 20), 13: (40, 160, 70)}


def folder_picture(size, colour, opened, badge):
    g = Grid(size)
    edge = shade(colour, 0.62)
    g.frame(1, 2, 7, 5, shade(colour, 0.9), edge)          # the tab
    if opened:
        g.frame(1, 4, 14, 14, shade(colour, 0.8), edge)     # the back, in its shadow
        for i in range(7):                                  # the front flap, tipped forward
            y = 7 + i
            g.box(3.5 - i * 0.35, y, 16 - i * 0.35, y + 1, edge)
            g.box(4.5 - i * 0.35, y + (1 if i == 0 else 0), 15 - i * 0.35, y + 1, shade(colour, 1.12))
        g.box(1.5, 13, 13.6, 14, edge)
    else:
        g.frame(1, 4, 15, 14, colour, edge)                 # the back
        g.box(2, 6, 14, 7, shade(colour, 1.15))
    if badge:
        g.disc(12.5, 11.5, 2.6, (255, 255, 255))
        g.disc(12.5, 11.5, 1.9, (30, 110, 210))
    return g.c


def page_picture(size, mark):
    g = Grid(size)
    g.frame(3, 1, 13, 15, PAGE, PAGE_EDGE)
    g.clear(11, 1, 13, 3.5)                                 # the folded corner
    g.box(10, 1, 11, 4.5, PAGE_EDGE)
    g.box(10, 3.5, 13, 4.5, PAGE_EDGE)
    for row in range(3):
        g.box(5, 6 + row * 2, 11, 6.8 + row * 2, (190, 196, 206))
    if mark in BAND:
        g.disc(11, 11.5, 3.6, (255, 255, 255))
        g.disc(11, 11.5, 2.9, BAND[mark])
    elif mark == "delete":
        g.line(5, 6.5, 13.5, 15, 2.4, (255, 255, 255))
        g.line(13.5, 6.5, 5, 15, 2.4, (255, 255, 255))
        g.line(5.5, 7, 13, 14.5, 1.6, (200, 30, 30))
        g.line(13, 7, 5.5, 14.5, 1.6, (200, 30, 30))
    return g.c


def lock_picture(size):
    g = Grid(size)
    gold, edge = (226, 176, 40), (140, 100, 20)
    g.ring(8, 6.2, 3.2, 1.6, (110, 116, 128))
    g.box(4.8, 6, 5.9, 8, (110, 116, 128))
    g.box(10.1, 6, 11.2, 8, (110, 116, 128))
    g.frame(3, 7.5, 13, 15, gold, edge)
    g.box(3.5, 8, 12.5, 9, shade(gold, 1.15))
    g.disc(8, 10.8, 1.3, (70, 50, 10))
    g.box(7.5, 11, 8.5, 13.5, (70, 50, 10))
    return g.c


def root_picture(size):
    g = Grid(size)
    g.frame(1, 2, 15, 12, (30, 90, 170), (40, 44, 56))      # the screen
    g.box(2, 3, 14, 5, (90, 160, 230))
    g.box(3, 6.5, 9, 7.5, (220, 236, 255))
    g.box(3, 8.5, 11, 9.5, (220, 236, 255))
    g.box(6, 12, 10, 13.5, (90, 96, 110))                   # the stand
    g.frame(3.5, 13.5, 12.5, 15, (150, 156, 170), (70, 76, 90))
    return g.c


def status_picture(size):
    """The fixed mark at the status bar's left end: a luggage tag, the report's tags."""
    g = Grid(size)
    green, edge = (40, 160, 70), (22, 96, 40)
    g.frame(5, 4, 15, 12, green, edge)
    for i in range(4):                                      # the pointed end
        g.box(1.5 + (3 - i), 4 + i, 5.5, 12 - i, edge)
        g.box(2.5 + (3 - i), 5 + i, 5.5, 11 - i, green)
    g.disc(5.2, 8, 1.1, (255, 255, 255))
    g.box(8, 6.5, 13, 7.3, (200, 240, 210))
    g.box(8, 8.7, 12, 9.5, (200, 240, 210))
    return g.c


def attribute_picture(size):
    """The attribute entries of the safety tree: a page with its property flags."""
    g = Grid(size)
    g.frame(2, 1, 12, 15, PAGE, PAGE_EDGE)
    for row, colour in enumerate(((204, 40, 36), (236, 150, 20), (30, 110, 210))):
        g.frame(4, 3.5 + row * 3.5, 6.5, 6 + row * 3.5, colour, shade(colour, 0.6))
        g.box(7.5, 4.3 + row * 3.5, 10.5, 5.2 + row * 3.5, (150, 156, 170))
    g.disc(12, 12, 3.4, (255, 255, 255))
    g.disc(12, 12, 2.7, (70, 76, 90))
    g.box(11.5, 10.2, 12.5, 13.8, (255, 255, 255))
    return g.c


def drive_picture(size, kind):
    g = Grid(size)
    metal, edge = (196, 200, 210), (92, 98, 112)
    if kind == "fixed":
        g.frame(1, 5, 15, 12, metal, edge)
        g.box(2, 6, 14, 7, (232, 234, 240))
        g.box(2, 10, 14, 11, (150, 156, 170))
        g.disc(12.5, 8.5, 0.9, (40, 200, 70))
        for x in (3, 4.5, 6):
            g.box(x, 8, x + 0.8, 9.2, edge)
    elif kind == "removable":
        g.frame(4, 6, 12, 15, (60, 110, 190), (30, 60, 110))
        g.frame(5.5, 1, 10.5, 6.5, metal, edge)
        g.box(6.5, 2.5, 7.5, 3.5, edge)
        g.box(8.5, 2.5, 9.5, 3.5, edge)
        g.disc(8, 12, 1.0, (200, 230, 255))
    elif kind == "ram":
        g.frame(2, 4, 14, 12, (40, 120, 80), (20, 70, 45))
        for x in range(3):
            g.frame(3 + x * 3.8, 5.5, 5.8 + x * 3.8, 9.5, (40, 44, 56), (20, 22, 30))
        for x in range(6):
            g.box(2.5 + x * 2, 12, 3.5 + x * 2, 14, (226, 176, 40))
    elif kind == "network":
        g.frame(1, 2, 15, 9, metal, edge)
        g.box(2, 3, 14, 4, (232, 234, 240))
        g.disc(12.5, 6, 0.9, (40, 200, 70))
        g.box(7.5, 9, 8.5, 12, edge)
        g.box(2, 12, 14, 13, edge)
        for x in (2, 7.5, 13):
            g.frame(x - 1, 12.5, x + 1, 15, (60, 110, 190), (30, 60, 110))
    elif kind == "optical":
        for r, colour in ((7, (200, 204, 214)), (6, (170, 210, 240)), (4.6, (230, 200, 250)), (3.2, (250, 240, 190))):
            g.disc(8, 8, r, colour)
        g.ring(8, 8, 7, 0.6, (110, 116, 128))
        g.disc(8, 8, 1.9, (110, 116, 128))
        g.hole(8, 8, 1.2)
    return g.c


def default_file_picture(size):
    return page_picture(size, None)


def report_pictures():
    """name -> function of the size; each is drawn at its size and twice it."""
    pictures = {
        "report-1": (16, root_picture),
        "report-2": (16, lambda s: folder_picture(s, FOLDER, False, True)),
        "report-3": (16, lambda s: folder_picture(s, FOLDER, True, True)),
        "report-4": (16, lambda s: page_picture(s, "delete")),
        "report-5": (16, lock_picture),
        "report-6": (16, lambda s: folder_picture(s, FOLDER_READ, False, False)),
        "report-7": (16, lambda s: folder_picture(s, FOLDER_READ, True, False)),
        "report-11": (16, lambda s: page_picture(s, 11)),
        "report-12": (16, lambda s: page_picture(s, 12)),
        "report-13": (16, lambda s: page_picture(s, 13)),
        "report-status": (16, status_picture),
        "report-attribute": (32, attribute_picture),
        "report-file": (32, default_file_picture),
    }
    # The system icon set's drive pictures, by their index in it.
    for index, kind in ((6, "removable"), (7, "ram"), (8, "fixed"), (9, "network"), (11, "optical")):
        pictures["drive-%d" % index] = (32, lambda s, k=kind: drive_picture(s, k))
    files = {}
    for name, (size, draw) in pictures.items():
        files[name + ".png"] = png_bytes(draw(size))
        files[name + "@2x.png"] = png_bytes(draw(size * 2))
    return files


# --- The main program's own pictures: program icon, scan window icons and phase marks, and the
# wizard's method options. Each is drawn for its size and again for twice that size ("@2x"),
# so it stays sharp on a screen scaled by two.

def kernel_segment(c, x0, y0, x1, y1, width, colour):
    """A straight stroke with soft edges, `width` pixels thick."""
    dx, dy = x1 - x0, y1 - y0
    length2 = max(dx * dx + dy * dy, 1e-9)
    pad = width / 2 + 2
    for y in range(int(min(y0, y1) - pad), int(max(y0, y1) + pad) + 1):
        for x in range(int(min(x0, x1) - pad), int(max(x0, x1) + pad) + 1):
            px, py = x + 0.5, y + 0.5
            t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / length2))
            d = math.hypot(px - (x0 + t * dx), py - (y0 + t * dy))
            if d < width / 2 + 0.5:
                c.blend(x, y, colour, min(1.0, width / 2 + 0.5 - d))


def kernel_polygon(c, points, colour):
    """A filled polygon, its edges smoothed by 4 x 4 samples a pixel."""
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    n = len(points)

    def inside(px, py):
        hit = False
        for i in range(n):
            (x0, y0), (x1, y1) = points[i], points[(i + 1) % n]
            if (y0 > py) != (y1 > py) and px < x0 + (py - y0) * (x1 - x0) / (y1 - y0):
                hit = not hit
        return hit

    for y in range(int(min(ys)), int(math.ceil(max(ys))) + 1):
        for x in range(int(min(xs)), int(math.ceil(max(xs))) + 1):
            hits = sum(inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4) for i in range(4) for j in range(4))
            if hits:
                c.blend(x, y, colour, hits / 16.0)


def kernel_box(c, u, x0, y0, x1, y1, colour):
    """A rectangle in 16ths of the picture, snapped to whole pixels so its edges stay sharp."""
    c.rect(int(round(x0 * u)), int(round(y0 * u)), max(int(round(x1 * u)), int(round(x0 * u)) + 1),
           max(int(round(y1 * u)), int(round(y0 * u)) + 1), colour)


def kernel_emblem(c, size, ground):
    """The suite's mark (as on the splash): a ringed disc with three bars."""
    u = size / 16.0
    c.disc(size / 2, size / 2, 7.5 * u - 0.5, ground + (255,), soft=0.8)
    if size >= 24:   # too fine to read at 16 pixels, where the disc takes its place
        c.ring(size / 2, size / 2, 5.6 * u, max(0.9, 0.75 * u), WHITE)
    c.disc(size / 2, size / 2, (4.3 if size >= 24 else 5.6) * u, MINT + (255,), soft=0.8)
    for y0, x1 in ((5.5, 10.5), (7.5, 10.5), (9.5, 9.0)):
        kernel_box(c, u, 5.5, y0, x1, y0 + 1.1, NAVY + (255,))


def kernel_program(size):
    c = Canvas(size, size, (0, 0, 0, 0))
    kernel_emblem(c, size, NAVY)
    return c


def kernel_badge(size, ground):
    c = Canvas(size, size, (0, 0, 0, 0))
    c.disc(size / 2, size / 2, size / 2 - 0.75, ground + (255,), soft=0.8)
    return c, size / 16.0


def kernel_search(size):
    c, u = kernel_badge(size, (40, 90, 200))
    c.ring(6.8 * u, 6.8 * u, 3.3 * u, max(0.9, 0.8 * u), WHITE)
    kernel_segment(c, 9.3 * u, 9.3 * u, 12.6 * u, 12.6 * u, max(1.5, 1.8 * u), WHITE)
    return c


def kernel_filter(size):
    c, u = kernel_badge(size, (200, 120, 30))
    funnel = [(3.5, 4), (12.5, 4), (12.5, 5.2), (9, 9), (9, 12.5), (7, 12.5), (7, 9), (3.5, 5.2)]
    kernel_polygon(c, [(x * u, y * u) for x, y in funnel], WHITE)
    return c


def kernel_report(size):
    c, u = kernel_badge(size, TEAL)
    kernel_box(c, u, 4.5, 3, 11.5, 13, WHITE)
    for row, colour in enumerate(((200, 50, 50), (230, 160, 30), (40, 150, 70))):
        kernel_box(c, u, 6, 5 + 2.6 * row, 10, 6.2 + 2.6 * row, colour + (255,))
    return c


def kernel_removal(size):
    c, u = kernel_badge(size, (170, 50, 50))
    kernel_box(c, u, 5, 6, 11, 12.5, WHITE)
    kernel_box(c, u, 4, 4.5, 12, 5.5, WHITE)
    kernel_box(c, u, 7, 3.5, 9, 4.5, WHITE)
    for x in (6.5, 9.0):
        kernel_box(c, u, x, 7, x + 0.6, 11.5, (170, 50, 50, 255))
    return c


def kernel_mark(size, kind):
    ground = {"done": (40, 150, 70), "bypassed": (130, 135, 145), "progress": (225, 145, 20)}[kind]
    c, u = kernel_badge(size, ground)
    stroke = max(1.3, 1.7 * u)
    if kind == "done":
        kernel_segment(c, 4.3 * u, 8.3 * u, 7 * u, 11 * u, stroke, WHITE)
        kernel_segment(c, 7 * u, 11 * u, 11.8 * u, 5.2 * u, stroke, WHITE)
    elif kind == "bypassed":
        kernel_segment(c, 4.5 * u, 8 * u, 11.5 * u, 8 * u, stroke, WHITE)
    else:   # a play arrow: the phase is running
        kernel_polygon(c, [(6 * u, 4.5 * u), (11.8 * u, 8 * u), (6 * u, 11.5 * u)], WHITE)
    return c


def kernel_method(size, kind):
    ground = {"safe": (30, 120, 70), "quick": (40, 90, 200), "custom": (110, 70, 170)}[kind]
    c, u = kernel_badge(size, ground)
    if kind == "safe":   # a shield with a tick
        shield = [(4.5, 3.5), (11.5, 3.5), (11.5, 8.5), (8, 13), (4.5, 8.5)]
        kernel_polygon(c, [(x * u, y * u) for x, y in shield], WHITE)
        kernel_segment(c, 5.9 * u, 7.6 * u, 7.5 * u, 9.4 * u, max(1.0, 1.1 * u), ground + (255,))
        kernel_segment(c, 7.5 * u, 9.4 * u, 10.2 * u, 5.6 * u, max(1.0, 1.1 * u), ground + (255,))
    elif kind == "quick":   # a bolt
        bolt = [(9.6, 2.6), (5.2, 8.6), (7.9, 8.6), (6.4, 13.4), (10.8, 7.2), (8.1, 7.2)]
        kernel_polygon(c, [(x * u, y * u) for x, y in bolt], WHITE)
    else:   # three sliders
        for row, knob in enumerate((6.0, 10.0, 7.5)):
            y = 4.8 + 3.2 * row
            kernel_box(c, u, 3.8, y, 12.2, y + 0.9, WHITE)
            c.disc(knob * u, (y + 0.45) * u, 1.5 * u, WHITE, soft=0.8)
    return c


def kernel_pictures():
    """Name -> canvas, each at its size and at twice it."""
    drawings = {}
    for size in (16, 32, 48):
        drawings["program-%d" % size] = (kernel_program, size)
    for name, draw in (("search", kernel_search), ("filter", kernel_filter), ("report", kernel_report),
                       ("removal", kernel_removal)):
        drawings["scan-" + name] = (draw, 32)
    for kind in ("done", "bypassed", "progress"):
        drawings["mark-" + kind] = (lambda s, k=kind: kernel_mark(s, k), 16)
    for kind in ("safe", "quick", "custom"):
        drawings["method-" + kind] = (lambda s, k=kind: kernel_method(s, k), 32)
    pictures = {}
    for name, (draw, size) in drawings.items():
        pictures[name] = draw(size)
        pictures[name + "@2x"] = draw(2 * size)
    return pictures


# --- The desktop's icon of the suite: the program icon at the icon theme's usual sizes, and the
# same emblem as a scalable picture drawn from the same measures.

DESKTOP_ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def hex_colour(rgb):
    return "#%02x%02x%02x" % tuple(rgb[:3])


def emblem_svg():
    """kernel_emblem in 16ths, as SVG (the ring as at sizes of 24 pixels and more)."""
    bars = "".join('<rect x="5.5" y="%g" width="%g" height="1.1" fill="%s"/>' % (y0, x1 - 5.5, hex_colour(NAVY))
                   for y0, x1 in ((5.5, 10.5), (7.5, 10.5), (9.5, 9.0)))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 16 16">'
            '<circle cx="8" cy="8" r="7.5" fill="%s"/>'
            '<circle cx="8" cy="8" r="5.6" fill="none" stroke="%s" stroke-width="0.75"/>'
            '<circle cx="8" cy="8" r="4.3" fill="%s"/>%s</svg>\n'
            % (hex_colour(NAVY), hex_colour(WHITE), hex_colour(MINT), bars)).encode()


def desktop_icons(name):
    """Path below the icon theme folder -> file bytes."""
    files = {"scalable/apps/%s.svg" % name: emblem_svg()}
    for size in DESKTOP_ICON_SIZES:
        files["%dx%d/apps/%s.png" % (size, size, name)] = png_bytes(kernel_program(size))
    return files


def write_files(out, files):
    for name, data in files.items():
        path = os.path.join(out, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path + ".part", "wb") as f:
            f.write(data)
        os.replace(path + ".part", path)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--desktop-icons":
        write_files(sys.argv[2], desktop_icons(sys.argv[3]))
        return
    if len(sys.argv) != 2:
        sys.exit("usage: make_pictures.py OUTPUT_FOLDER | --desktop-icons THEME_FOLDER NAME")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    pictures = {"splash": splash(), "orlunde": orlunde(), "timer": timer(), "side": side()}
    files = {name + ".png": png_bytes(c) for name, c in pictures.items()}
    for name, (colour, mark) in ICONS.items():
        files[name + ".ico"] = ico_bytes([icon(16, colour, mark), icon(32, colour, mark), icon(48, colour, mark)])
    window = os.path.join(out, "window")
    os.makedirs(window, exist_ok=True)
    for name, data in report_pictures().items():
        files[os.path.join("window", name)] = data
    for name, c in kernel_pictures().items():
        files[os.path.join("window", name + ".png")] = png_bytes(c)
    write_files(out, files)


if __name__ == "__main__":
    main()
