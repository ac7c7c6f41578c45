#!/usr/bin/env python3
"""Checks the program's drawings with ImageMagick, a reader of our own files
that shares no code with their writer.

  check_images.py PATH/TO/draw_images.py

Runs the drawing script twice into temporary folders, then checks every file:
format, images, sizes and depths as ImageMagick reads them; the masks of the
icons against their alpha; the toolbar's background; which way the sort marks
point; and where the cursor's hot spot lies.
"""

import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest

DRAW_SCRIPT = None
OUT_DIR = None
SECOND_OUT_DIR = None

LIGHT_GREY = (192, 192, 192)
DARK_GREY = (128, 128, 128)
WHITE = (255, 255, 255)

# File -> ImageMagick's format and (width, height, depth) of every image.
# Icons report 8 bits per channel; their 32-bit storage is checked apart.
EXPECTED_IMAGES = {
    "program.ico": ("ICO", [(16, 16, 8), (32, 32, 8), (48, 48, 8)]),
    "period_closed.ico": ("ICO", [(16, 16, 8), (32, 32, 8)]),
    "period_current.ico": ("ICO", [(16, 16, 8), (32, 32, 8)]),
    "period_unclean.ico": ("ICO", [(16, 16, 8), (32, 32, 8)]),
    "toolbar.bmp": ("BMP3", [(96, 16, 8)]),
    "sort_up.bmp": ("BMP3", [(14, 14, 4)]),
    "sort_down.bmp": ("BMP3", [(14, 14, 4)]),
    "hand.cur": ("CUR", [(32, 32, 1)]),
}
ICONS = [name for name in EXPECTED_IMAGES if name.endswith(".ico")]


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def draw_into(folder):
    subprocess.run([sys.executable, DRAW_SCRIPT, folder], check=True)


def path(name):
    return os.path.join(OUT_DIR, name)


def read_bytes(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


PIXEL_LINE = re.compile(r"^(\d+),(\d+): \(([\d,]+)\)")


def decoded_pixels(name, index=0):
    """{(x, y): (r, g, b[, a])} of one image, as ImageMagick decodes it."""
    text = run("convert", "%s[%d]" % (path(name), index), "-depth", "8", "txt:-")
    pixels = {}
    for line in text.splitlines():
        match = PIXEL_LINE.match(line)
        if match:
            x, y, values = match.groups()
            pixels[(int(x), int(y))] = tuple(int(v) for v in values.split(","))
    return pixels


def colormap(name):
    """The colour table as ImageMagick lists it."""
    text = run("identify", "-verbose", path(name))
    entries = re.search(r"Colormap entries: (\d+)", text)
    colours = re.findall(r"^\s+\d+: \((\d+),(\d+),(\d+)\)", text.split("Colormap:")[1], re.M)
    return int(entries.group(1)), [tuple(int(v) for v in c) for c in colours]


# --- The directory of an icon or cursor, read with our own few lines -------


def directory(data):
    """(type, entries); each entry (width, height, colours, x or planes,
    y or bits, bytes, offset), checked to lie inside the file."""
    _reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    entries = []
    for i in range(count):
        width, height, colours, _reserved, x, y, size, offset = struct.unpack_from(
            "<BBBBHHII", data, 6 + 16 * i)
        if offset < 6 + 16 * count or offset + size > len(data):
            raise AssertionError("image %d lies outside the file" % i)
        entries.append((width, height, colours, x, y, size, offset))
    return kind, entries


def info_header(data, offset):
    """(width, height, bits per pixel) of the BITMAPINFOHEADER at offset."""
    size, width, height, _planes, bits = struct.unpack_from("<IiiHH", data, offset)
    if size != 40:
        raise AssertionError("header of %d bytes" % size)
    return width, height, bits


def and_mask_bit(data, mask_offset, width, height, x, y):
    row_bytes = (width + 31) // 32 * 4
    byte = data[mask_offset + (height - 1 - y) * row_bytes + x // 8]
    return (byte >> (7 - x % 8)) & 1


class Runs(unittest.TestCase):
    def test_two_runs_write_the_same_files_byte_for_byte(self):
        self.assertEqual(sorted(os.listdir(OUT_DIR)), sorted(EXPECTED_IMAGES))
        self.assertEqual(sorted(os.listdir(SECOND_OUT_DIR)), sorted(EXPECTED_IMAGES))
        for name in EXPECTED_IMAGES:
            with self.subTest(name):
                self.assertEqual(read_bytes(OUT_DIR, name), read_bytes(SECOND_OUT_DIR, name))


class Formats(unittest.TestCase):
    def test_format_images_sizes_and_depths(self):
        for name, (format_name, images) in EXPECTED_IMAGES.items():
            with self.subTest(name):
                text = run("identify", "-format", "%m %w %h %z\n", path(name))
                rows = [line.split() for line in text.splitlines()]
                self.assertEqual([row[0] for row in rows], [format_name] * len(images))
                self.assertEqual([tuple(int(v) for v in row[1:]) for row in rows], images)


class Icons(unittest.TestCase):
    def test_images_are_32_bit_with_alpha_0_or_255_and_a_matching_mask(self):
        for name in ICONS:
            data = read_bytes(OUT_DIR, name)
            kind, entries = directory(data)
            self.assertEqual(kind, 1, name)
            for index, entry in enumerate(entries):
                width, height, _colours, _planes, bits, _size, offset = entry
                with self.subTest(name=name, size=width):
                    self.assertEqual(info_header(data, offset), (width, 2 * height, 32))
                    self.assertEqual(bits, 32)
                    mask_offset = offset + 40 + width * height * 4
                    pixels = decoded_pixels(name, index)
                    self.assertEqual(len(pixels), width * height)
                    alphas = {pixel[3] for pixel in pixels.values()}
                    self.assertTrue(alphas <= {0, 255}, alphas)
                    self.assertEqual(alphas, {0, 255}, "the icon neither fills nor empties")
                    for (x, y), pixel in pixels.items():
                        transparent = 1 if pixel[3] == 0 else 0
                        if and_mask_bit(data, mask_offset, width, height, x, y) != transparent:
                            self.fail("mask and alpha differ at %d,%d" % (x, y))


class Toolbar(unittest.TestCase):
    def test_top_left_pixel_is_light_grey(self):
        colour = run("convert", path("toolbar.bmp"), "-format", "%[pixel:p{0,0}]", "info:")
        self.assertEqual(colour.strip(), "srgb(192,192,192)")

    def test_each_of_the_six_images_is_drawn(self):
        pixels = decoded_pixels("toolbar.bmp")
        for image in range(6):
            with self.subTest(image=image):
                cell = [pixels[(16 * image + x, y)] for y in range(16) for x in range(16)]
                drawn = [colour for colour in cell if colour != LIGHT_GREY]
                self.assertGreater(len(drawn), 16)

    def test_colour_table_has_the_background_once(self):
        entries, colours = colormap("toolbar.bmp")
        self.assertLessEqual(entries, 256)
        self.assertEqual(colours.count(LIGHT_GREY), 1)


def mark_rows(pixels):
    """{row: [(x, colour)]} of the pixels that are not background."""
    rows = {}
    for (x, y), colour in sorted(pixels.items(), key=lambda item: (item[0][1], item[0][0])):
        if colour != LIGHT_GREY:
            rows.setdefault(y, []).append((x, colour))
    return rows


class SortMarks(unittest.TestCase):
    def test_sixteen_colour_table_with_the_greys_and_white(self):
        for name in ("sort_up.bmp", "sort_down.bmp"):
            with self.subTest(name):
                entries, colours = colormap(name)
                self.assertEqual(entries, 16)
                for colour in (LIGHT_GREY, DARK_GREY, WHITE):
                    self.assertIn(colour, colours)

    def test_triangle_is_centred_on_light_grey_and_points_its_way(self):
        for name, apex_on_top in (("sort_up.bmp", True), ("sort_down.bmp", False)):
            with self.subTest(name):
                pixels = decoded_pixels(name)
                self.assertEqual(pixels[(0, 0)], LIGHT_GREY)
                rows = mark_rows(pixels)
                self.assertTrue(set(colour for row in rows.values() for _, colour in row)
                                <= {DARK_GREY, WHITE})
                xs = [x for row in rows.values() for x, _ in row]
                left, right = min(xs), max(xs)
                top, bottom = min(rows), max(rows)
                self.assertIn(right - left + 1, (7, 8))
                self.assertLessEqual(abs(left - (13 - right)), 1)
                self.assertLessEqual(abs(top - (13 - bottom)), 1)
                apex, base = (top, bottom) if apex_on_top else (bottom, top)
                self.assertLessEqual(len(rows[apex]), 2)
                self.assertEqual(len(rows[base]), right - left + 1)
                base_colour = WHITE if apex_on_top else DARK_GREY
                self.assertEqual({colour for _, colour in rows[base]}, {base_colour})
                for y, row in rows.items():
                    if y != base:
                        self.assertEqual(row[0][1], DARK_GREY, "left edge, row %d" % y)
                        self.assertEqual(row[-1][1], WHITE, "right edge, row %d" % y)


class Cursor(unittest.TestCase):
    def test_monochrome_image_with_its_hot_spot_on_the_fingertip(self):
        data = read_bytes(OUT_DIR, "hand.cur")
        kind, entries = directory(data)
        self.assertEqual(kind, 2)
        self.assertEqual(len(entries), 1)
        width, height, _colours, hot_x, hot_y, _size, offset = entries[0]
        self.assertEqual(info_header(data, offset), (32, 64, 1))
        pixels = decoded_pixels("hand.cur")
        opaque = {xy: p[:3] for xy, p in pixels.items() if p[3] == 255}
        self.assertTrue(set(opaque.values()) <= {(0, 0, 0), WHITE})
        self.assertIn((hot_x, hot_y), opaque)
        # The finger points up: nothing of the hand lies above its tip.
        self.assertEqual(min(y for _, y in opaque), hot_y)


def main():
    global DRAW_SCRIPT, OUT_DIR, SECOND_OUT_DIR
    if len(sys.argv) != 2:
        sys.stderr.write("usage: check_images.py PATH/TO/draw_images.py\n")
        return 2
    DRAW_SCRIPT = sys.argv[1]
    with tempfile.TemporaryDirectory() as first, tempfile.TemporaryDirectory() as second:
        OUT_DIR, SECOND_OUT_DIR = first, second
        draw_into(first)
        draw_into(second)
        program = unittest.main(argv=sys.argv[:1], exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
