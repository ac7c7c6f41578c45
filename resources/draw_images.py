#!/usr/bin/env python3
"""Draws the program's icons, bitmaps and cursor.

  draw_images.py OUT_DIR

Writes program.ico, period_closed.ico, period_current.ico,
period_unclean.ico, toolbar.bmp, sort_up.bmp, sort_down.bmp and hand.cur.
The output is the same, byte for byte, on every run and machine: the shapes
use only arithmetic and square roots, which IEEE doubles round the same way
everywhere.
"""

import math
import os
import struct
import sys

TRANSPARENT = (0, 0, 0, 0)

# --- Shapes: signed distances in pixels, negative inside ------------------
#
# Every shape is a function (x, y) -> distance that changes no faster than the
# point moves, so a pixel whose centre lies further than half a diagonal from
# every edge is wholly inside or outside and needs no sampling.


def length(dx, dy):
    return math.sqrt(dx * dx + dy * dy)


def circle(cx, cy, radius):
    return lambda x, y: length(x - cx, y - cy) - radius


def ring(cx, cy, radius, width):
    disc = circle(cx, cy, radius)
    return lambda x, y: abs(disc(x, y)) - width / 2


def box(left, top, right, bottom, corner=0.0):
    """An axis-aligned rectangle, its corners rounded by `corner`."""
    cx, cy = (left + right) / 2, (top + bottom) / 2
    half_w, half_h = (right - left) / 2 - corner, (bottom - top) / 2 - corner

    def distance(x, y):
        qx, qy = abs(x - cx) - half_w, abs(y - cy) - half_h
        outside = length(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - corner

    return distance


def segment_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length_sq = dx * dx + dy * dy
    t = 0.0 if length_sq == 0 else ((x - ax) * dx + (y - ay) * dy) / length_sq
    t = min(max(t, 0.0), 1.0)
    return length(x - ax - t * dx, y - ay - t * dy)


def stroke(ax, ay, bx, by, width):
    """A line with round ends."""
    return lambda x, y: segment_distance(x, y, ax, ay, bx, by) - width / 2


def polygon(points):
    edges = list(zip(points, points[1:] + points[:1]))

    def distance(x, y):
        nearest = min(segment_distance(x, y, ax, ay, bx, by) for (ax, ay), (bx, by) in edges)
        inside = False
        for (ax, ay), (bx, by) in edges:
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                inside = not inside
        return -nearest if inside else nearest

    return distance


def union(*shapes):
    return lambda x, y: min(shape(x, y) for shape in shapes)


def minus(shape, cut):
    return lambda x, y: max(shape(x, y), -cut(x, y))


def grown(shape, amount):
    """The shape widened (or, for a negative amount, narrowed) by amount."""
    return lambda x, y: shape(x, y) - amount


# --- Rendering -------------------------------------------------------------
#
# A drawing is a list of layers (colour, shape), back to front. A colour is an
# RGB triple or a function (x, y) -> RGB for shading. Pixels are sampled on an
# 8x8 grid; a pixel is opaque when at least half of its samples are covered,
# and takes the mean colour of the covered ones. Edges towards the background
# stay hard (icons here carry alpha 0 or 255 only), edges between colours are
# smooth.

SAMPLES = 8
SAMPLE_OFFSETS = [(k + 0.5) / SAMPLES for k in range(SAMPLES)]
HALF_DIAGONAL = 0.7072


def vertical_gradient(top_colour, bottom_colour, top, bottom):
    def colour(_x, y):
        t = min(max((y - top) / (bottom - top), 0.0), 1.0)
        return tuple(int(a + (b - a) * t + 0.5) for a, b in zip(top_colour, bottom_colour))

    return colour


def colour_at(colour, x, y):
    return colour(x, y) if callable(colour) else colour


def layers_touching(layers, x, y):
    """The layers that may cover part of the pixel centred on (x, y), top
    first, ending with the topmost one that covers it whole (if any)."""
    touching = []
    for colour, shape in reversed(layers):
        distance = shape(x, y)
        if distance <= -HALF_DIAGONAL:
            touching.append((colour, shape, True))
            break
        if distance < HALF_DIAGONAL:
            touching.append((colour, shape, False))
    return touching


def sample_pixel(touching, x, y):
    """The mean colour of the covered samples and how many were covered."""
    sums = [0, 0, 0]
    covered = 0
    for dy in SAMPLE_OFFSETS:
        for dx in SAMPLE_OFFSETS:
            sx, sy = x - 0.5 + dx, y - 0.5 + dy
            for colour, shape, whole in touching:
                if whole or shape(sx, sy) <= 0:
                    rgb = colour_at(colour, x, y)
                    sums = [s + c for s, c in zip(sums, rgb)]
                    covered += 1
                    break
    if covered == 0:
        return None, 0
    return tuple((s + covered // 2) // covered for s in sums), covered


def render_pixel(layers, x, y):
    touching = layers_touching(layers, x, y)
    if not touching:
        return TRANSPARENT
    colour, _shape, whole = touching[0]
    if whole:
        return colour_at(colour, x, y) + (255,)
    rgb, covered = sample_pixel(touching, x, y)
    if covered * 2 < SAMPLES * SAMPLES:
        return TRANSPARENT
    return rgb + (255,)


def render(size, layers):
    """Rows of RGBA pixels, top row first."""
    return [[render_pixel(layers, px + 0.5, py + 0.5) for px in range(size)] for py in range(size)]


def outlined(shape, fill, edge, width):
    """A shape filled with `fill` inside an edge of `width` pixels."""
    return [(edge, shape), (fill, grown(shape, -width))]


# --- Pixel art ---------------------------------------------------------------


def grid_pixels(rows, legend):
    """Rows of colours from rows of legend characters."""
    width = len(rows[0])
    for row in rows:
        if len(row) != width:
            raise ValueError("ragged pixel grid: %r" % row)
    return [[legend[ch] for ch in row] for row in rows]


def see_through_legend(colours):
    """RGBA pixels for RGB legend characters, "." the see-through pixel."""
    legend = {ch: rgb + (255,) for ch, rgb in colours.items()}
    legend["."] = TRANSPARENT
    return legend


def side_by_side(images):
    return [sum((image[y] for image in images), []) for y in range(len(images[0]))]


# --- File formats ------------------------------------------------------------
#
# Bitmaps are stored bottom row first, every row padded to four bytes.
# BITMAPINFOHEADER: size, width, height, planes, bits per pixel, compression
# (0, none), image size, pixels per metre x and y, colours used, important.

BITMAPINFOHEADER = struct.Struct("<IiiHHIIiiII")


def padded(row):
    return row + b"\0" * (-len(row) % 4)


def packed_indices(values, bits):
    """Indices of 1, 4 or 8 bits each, the leftmost in the high bits."""
    per_byte = 8 // bits
    data = bytearray()
    for start in range(0, len(values), per_byte):
        byte = 0
        for k, value in enumerate(values[start:start + per_byte]):
            byte |= value << (8 - bits * (k + 1))
        data.append(byte)
    return bytes(data)


def bottom_up(rows):
    """Rows of bytes, top row first, as a bitmap stores them."""
    return b"".join(padded(row) for row in reversed(rows))


def indexed_bits(rows, bits):
    return bottom_up([packed_indices(row, bits) for row in rows])


def info_header(width, height, bits, image_size, colours_used):
    return BITMAPINFOHEADER.pack(40, width, height, 1, bits, 0, image_size, 0, 0, colours_used, 0)


def colour_table(palette):
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)


def and_mask(pixels):
    """1 where the pixel is transparent: the screen shows through."""
    return indexed_bits([[1 if p[3] == 0 else 0 for p in row] for row in pixels], 1)


def icon_image_32(pixels):
    """One icon image: 32-bit BGRA, then the mask for displays without alpha."""
    size = len(pixels)
    bgra = [bytes(c for r, g, b, a in row for c in (b, g, r, a)) for row in pixels]
    colour_bits = bottom_up(bgra)
    mask = and_mask(pixels)
    header = info_header(size, size * 2, 32, len(colour_bits) + len(mask), 0)
    return header + colour_bits + mask


MONOCHROME_PALETTE = [(0, 0, 0), (255, 255, 255)]


def cursor_image_1(pixels):
    """One monochrome image: black and white, transparent where the mask is set."""
    size = len(pixels)
    indices = [[1 if p[:3] == (255, 255, 255) and p[3] else 0 for p in row] for row in pixels]
    colour_bits = indexed_bits(indices, 1)
    mask = and_mask(pixels)
    header = info_header(size, size * 2, 1, len(colour_bits) + len(mask), 2)
    return header + colour_table(MONOCHROME_PALETTE) + colour_bits + mask


def icon_file(kind, entries):
    """ICONDIR, one ICONDIRENTRY per image, then the images.

    kind is 1 (icon) or 2 (cursor). Each entry is (size, colour count,
    planes or hot spot x, bits or hot spot y, image bytes).
    """
    directory = struct.pack("<HHH", 0, kind, len(entries))
    offset = len(directory) + 16 * len(entries)
    images = b""
    for size, colour_count, field_x, field_y, image in entries:
        # A width or height of 256 is written as 0.
        side = size % 256
        directory += struct.pack("<BBBBHHII", side, side, colour_count, 0, field_x, field_y,
                                 len(image), offset)
        offset += len(image)
        images += image
    return directory + images


def icon_32(images):
    return icon_file(1, [(len(pixels), 0, 1, 32, icon_image_32(pixels)) for pixels in images])


def cursor_1(pixels, hot_spot):
    return icon_file(2, [(len(pixels), 2, hot_spot[0], hot_spot[1], cursor_image_1(pixels))])


def bitmap_file(pixels, bits, palette):
    """BITMAPFILEHEADER, BITMAPINFOHEADER, colour table and indices."""
    index_of = {colour: index for index, colour in enumerate(palette)}
    indices = [[index_of[p] for p in row] for row in pixels]
    data = indexed_bits(indices, bits)
    colours_used = 0 if len(palette) == 1 << bits else len(palette)
    info = info_header(len(pixels[0]), len(pixels), bits, len(data), colours_used)
    table = colour_table(palette)
    offset = 14 + len(info) + len(table)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    return file_header + info + table + data


def palette_in_order_of_use(pixels):
    palette = []
    for row in pixels:
        for colour in row:
            if colour not in palette:
                palette.append(colour)
    return palette


# --- Colours -----------------------------------------------------------------

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
DARK_GREY = (128, 128, 128)
LIGHT_GREY = (192, 192, 192)

# The sixteen colours of the classic VGA palette, in their usual order.
VGA_PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]

# --- The program's icon: a ledger page with a clock -------------------------
#
# Icons drawn at several sizes are laid out on a grid of 16 units of u pixels;
# edges that must stay sharp are snapped to whole pixels.


def snap(value):
    """The nearest pixel boundary, so that straight edges stay sharp."""
    return math.floor(value + 0.5)


def program_icon(size):
    u = size / 16
    edge = max(1.0, size / 32)
    page = box(1 * u, 0, snap(12 * u), size - u, 0.5 * u)
    layers = outlined(page, (252, 252, 248), (60, 70, 90), edge)
    header = box(1 * u + edge, edge, snap(12 * u) - edge, snap(3.5 * u))
    layers.append((vertical_gradient((70, 120, 200), (40, 80, 160), 0, 4 * u), header))
    line_height = max(1, snap(0.75 * u))
    for row in range(4):
        top = snap((5 + 2 * row) * u)
        layers.append(((150, 170, 200), box(3 * u, top, snap(10 * u), top + line_height)))
    cx, cy, radius = 11.5 * u, 11.5 * u, 4.5 * u
    face = circle(cx, cy, radius)
    layers += outlined(face, (30, 150, 60), (20, 80, 30), edge)
    layers.append((WHITE, grown(face, -(edge + max(1.0, 0.8 * u)))))
    hand = max(1.0, 0.9 * u)
    hands = union(stroke(cx, cy, cx, cy - 2.6 * u, hand), stroke(cx, cy, cx + 2.0 * u, cy, hand))
    layers.append(((40, 40, 40), hands))
    return render(size, layers)


# --- The list's images: how a period ended ------------------------------------


def power_symbol(cx, cy, radius, width):
    """The ring broken at the top, and the bar through the break."""
    reach = radius * 2
    gap = polygon([(cx, cy), (cx - reach * 0.62, cy - reach), (cx + reach * 0.62, cy - reach)])
    arc = minus(ring(cx, cy, radius, width), gap)
    bar = stroke(cx, cy - radius - width * 0.3, cx, cy - radius * 0.15, width)
    return union(arc, bar)


def period_closed_icon(size):
    u = size / 16
    symbol = power_symbol(8 * u, 8.5 * u, 5.2 * u, 2.0 * u)
    return render(size, [((70, 100, 140), symbol)])


def period_current_icon(size):
    u = size / 16
    edge = max(1.0, size / 32)
    badge = circle(8 * u, 8 * u, 7.3 * u)
    layers = outlined(badge, vertical_gradient((110, 215, 110), (20, 140, 40), 0, size),
                      (10, 90, 25), edge)
    layers.append((WHITE, power_symbol(8 * u, 8.5 * u, 3.8 * u, 2.0 * u)))
    return render(size, layers)


def period_unclean_icon(size):
    u = size / 16
    edge = max(1.0, size / 32)
    sign = polygon([(8 * u, 0.3 * u), (15.7 * u, 15 * u), (0.3 * u, 15 * u)])
    layers = outlined(sign, vertical_gradient((240, 90, 80), (190, 20, 20), 0, size),
                      (120, 10, 10), edge)
    mark = union(stroke(8 * u, 5.6 * u, 8 * u, 9.6 * u, 1.8 * u), circle(8 * u, 13 * u, 0.95 * u))
    layers.append((WHITE, mark))
    return render(size, layers)


# --- The toolbar ---------------------------------------------------------------

# The program swaps every pixel of the background colour, found at the top
# left, for the button face. The greys drawn steer clear of 128 and 223 as
# well: a bitmap loaded with the system's 3D colours has those replaced too.
TOOLBAR_BACKGROUND = LIGHT_GREY

TOOLBAR_LEGEND = see_through_legend({
    "k": (0, 0, 0),
    "d": (96, 96, 96),
    "g": (160, 160, 160),
    "l": (232, 232, 232),
    "w": (255, 255, 255),
    "b": (20, 60, 150),
    "B": (90, 150, 230),
    "c": (200, 225, 255),
    "n": (120, 70, 30),
    "N": (190, 130, 70),
    "y": (250, 210, 60),
    "G": (0, 140, 40),
    "H": (100, 210, 110),
})

FIND = [
    "................",
    "....kkkkk.......",
    "...kccBBBk......",
    "..kcwcBBBBk.....",
    ".kcwcBBBBBBk....",
    ".kccBBBBBBBk....",
    ".kcBBBBBBBBk....",
    ".kBBBBBBBBBk....",
    ".kBBBBBBBBBk....",
    "..kBBBBBBBk.....",
    "...kBBBBBkkk....",
    "....kkkkkkddk...",
    "..........kddk..",
    "...........kddk.",
    "............kddk",
    ".............kk.",
]

SAVE = [
    "................",
    ".kkkkkkkkkkkkkk.",
    ".kbkwwwwwwwwkbk.",
    ".kbkwwwwwwwwkbk.",
    ".kbkwggggggwkbk.",
    ".kbkwwwwwwwwkbk.",
    ".kbkwggggggwkbk.",
    ".kbkwwwwwwwwkbk.",
    ".kbbkkkkkkkkbbk.",
    ".kbbbbbbbbbbbbk.",
    ".kbbkkkkkkkkbbk.",
    ".kbbklllddlkbbk.",
    ".kbbklllddlkbbk.",
    ".kbbklllddlkbbk.",
    ".kbbkllllllkbbk.",
    ".kkkkkkkkkkkkkk.",
]

COPY = [
    "................",
    ".kkkkkkkkk......",
    ".kwwwwwwwk......",
    ".kwgggggwk......",
    ".kwwwwwwwk......",
    ".kwgggkkkkkkkkk.",
    ".kwwwwkwwwwwwwk.",
    ".kwgggkwgggggwk.",
    ".kwwwwkwwwwwwwk.",
    ".kwgggkwgggggwk.",
    ".kwwwwkwwwwwwwk.",
    ".kkkkkkwgggggwk.",
    "......kwwwwwwwk.",
    "......kwgggggwk.",
    "......kwwwwwwwk.",
    "......kkkkkkkkk.",
]

PROPERTIES = [
    "................",
    ".kkkkkkkkkkkkkk.",
    ".kbbbbbbbbbbbbk.",
    ".kbBBBBBBBBBBbk.",
    ".kkkkkkkkkkkkkk.",
    ".kwwwwwwwwwwwwk.",
    ".kwddwgggggggwk.",
    ".kwwwwwwwwwwwwk.",
    ".kwddwgggggwwwk.",
    ".kwwwwwwwwwwwwk.",
    ".kwddwggggggwwk.",
    ".kwwwwwwwwwwwwk.",
    ".kwddwggggwwwwk.",
    ".kwwwwwwwwwwwwk.",
    ".kkkkkkkkkkkkkk.",
    "................",
]

EXIT = [
    "................",
    ".kkkkkkkkk......",
    ".kdddddddk......",
    ".kdnNNNNdk......",
    ".kdnNNNNdk..k...",
    ".kdnNNNNdk..kk..",
    ".kdnNNNNkkkkkHk.",
    ".kdnNNyNkHHHHHHk",
    ".kdnNNyNkGGGGGGk",
    ".kdnNNNNkkkkkGk.",
    ".kdnNNNNdk..kk..",
    ".kdnNNNNdk..k...",
    ".kdnNNNNdk......",
    ".kdnNNNNdk......",
    ".kdddddddk......",
    ".kkkkkkkkk......",
]


def half_turn(points):
    """The points turned half round the centre of a 16x16 image."""
    return [(16 - x, 16 - y) for x, y in points]


def refresh_image():
    """Two arrows chasing each other round a circle, drawn as shapes."""
    c = 8.0
    band = ring(c, c, 5.0, 2.4)
    everywhere = box(-16, -16, 32, 32)
    # The upper arrow runs clockwise from the left, a little above the
    # middle, to its head at the upper right; the lower one is the same
    # arrow turned half round.
    sector = [(c, c), (c + 20, c - 20), (c, c - 30), (c - 30, c - 10)]
    head = [(14.5, 7.5), (14.5, 2.5), (9.5, 7.5)]
    arrows = union(*(union(minus(band, minus(everywhere, polygon(part))), polygon(tip))
                     for part, tip in ((sector, head), (half_turn(sector), half_turn(head)))))
    return render(16, outlined(arrows, (60, 170, 70), (0, 100, 30), 0.9))


def on_toolbar_background(pixels):
    """RGB rows: the see-through pixels in the background colour, which no
    drawn pixel may share."""
    for row in pixels:
        for pixel in row:
            if pixel[3] and pixel[:3] == TOOLBAR_BACKGROUND:
                raise ValueError("a drawn toolbar pixel has the background colour")
    return [[pixel[:3] if pixel[3] else TOOLBAR_BACKGROUND for pixel in row] for row in pixels]


def toolbar_strip():
    """Find, Save, Copy, Properties, Exit and Refresh, in that order."""
    images = [grid_pixels(rows, TOOLBAR_LEGEND) for rows in (FIND, SAVE, COPY, PROPERTIES, EXIT)]
    images.append(refresh_image())
    strip = side_by_side(images)
    if strip[0][0][3]:
        raise ValueError("the toolbar's top-left pixel must be background")
    return on_toolbar_background(strip)


# --- Header sort marks ---------------------------------------------------------

SORT_LEGEND = {".": LIGHT_GREY, "d": DARK_GREY, "w": WHITE}

SORT_UP = [
    "..............",
    "..............",
    "..............",
    "......dw......",
    "......dw......",
    ".....d..w.....",
    ".....d..w.....",
    "....d....w....",
    "....d....w....",
    "...d......w...",
    "...wwwwwwww...",
    "..............",
    "..............",
    "..............",
]

SORT_DOWN = [
    "..............",
    "..............",
    "..............",
    "...dddddddd...",
    "...d......w...",
    "....d....w....",
    "....d....w....",
    ".....d..w.....",
    ".....d..w.....",
    "......dw......",
    "......dw......",
    "..............",
    "..............",
    "..............",
]

# --- The hand cursor ---------------------------------------------------------

HAND_LEGEND = see_through_legend({"k": BLACK, "w": WHITE})

HAND = [
    ".....kk.........................",
    "....kwwk........................",
    "....kwwk........................",
    "....kwwk........................",
    "....kwwk........................",
    "....kwwkkk......................",
    "....kwwkwwkkk...................",
    "....kwwkwwkwwkk.................",
    "....kwwkwwkwwkwk................",
    ".kk.kwwwwwwwwkwwk...............",
    "kwwkkwwwwwwwwwwwk...............",
    "kwwwkwwwwwwwwwwwk...............",
    ".kwwwwwwwwwwwwwwk...............",
    "..kwwwwwwwwwwwwwk...............",
    "..kwwwwwwwwwwwwwk...............",
    "...kwwwwwwwwwwwk................",
    "...kwwwwwwwwwwwk................",
    "....kwwwwwwwwwk.................",
    "....kwwwwwwwwwk.................",
    ".....kwwwwwwwwk.................",
    ".....kwwwwwwwwk.................",
    ".....kkkkkkkkkk.................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
]
# The tip of the index finger.
HAND_HOT_SPOT = (5, 0)


# --- Output ------------------------------------------------------------------


def files():
    """File name -> bytes of every image."""
    strip = toolbar_strip()
    return {
        "program.ico": icon_32([program_icon(size) for size in (16, 32, 48)]),
        "period_closed.ico": icon_32([period_closed_icon(size) for size in (16, 32)]),
        "period_current.ico": icon_32([period_current_icon(size) for size in (16, 32)]),
        "period_unclean.ico": icon_32([period_unclean_icon(size) for size in (16, 32)]),
        "toolbar.bmp": bitmap_file(strip, 8, palette_in_order_of_use(strip)),
        "sort_up.bmp": bitmap_file(grid_pixels(SORT_UP, SORT_LEGEND), 4, VGA_PALETTE),
        "sort_down.bmp": bitmap_file(grid_pixels(SORT_DOWN, SORT_LEGEND), 4, VGA_PALETTE),
        "hand.cur": cursor_1(grid_pixels(HAND, HAND_LEGEND), HAND_HOT_SPOT),
    }


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: draw_images.py OUT_DIR\n")
        return 2
    out_dir = argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for name, data in files().items():
        with open(os.path.join(out_dir, name), "wb") as out:
            out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
