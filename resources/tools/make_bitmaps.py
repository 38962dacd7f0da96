#!/usr/bin/python3
"""Draws Tunedeck's bitmaps from vector shapes and writes them as PNG files,
named by bitmap number, into resources/bitmaps/.

A developer tool: the build only embeds the committed PNG files. Needs
Python 3 with Pillow (Debian: python3-pil). Run it from anywhere:

    resources/tools/make_bitmaps.py          every bitmap and the icons
    resources/tools/make_bitmaps.py icons    only the icons

Every picture is drawn four times larger than its size and scaled down, so
that edges come out smooth, then reduced to its palette: 16 colours at most
(4-bit palette PNG) except the delete button's bin, which is 24-bit RGB.
Button and loudspeaker pictures have a transparent background; their edges
are blended against the light grey of the dialogs they sit on.
"""

import math
import pathlib
import random

from PIL import Image, ImageDraw

SCALE = 4
OUT_DIR = pathlib.Path(__file__).resolve().parent.parent / "bitmaps"

# The light grey of dialogs, buttons and notebook pages.
FACE = (204, 204, 204)


class Canvas:
    """An RGB drawing surface in target pixels (floats, y downward) that is
    rendered SCALE times larger."""

    def __init__(self, width, height, background):
        self.width = width
        self.height = height
        self.image = Image.new("RGB", (width * SCALE, height * SCALE), background)
        self.draw = ImageDraw.Draw(self.image)

    @staticmethod
    def _pts(points):
        return [(x * SCALE, y * SCALE) for x, y in points]

    def polygon(self, points, fill, outline=None, width=0):
        self.draw.polygon(self._pts(points), fill=fill)
        if outline is not None:
            self.polyline(list(points) + [points[0]], outline, width)

    def polyline(self, points, colour, width):
        self.draw.line(self._pts(points), fill=colour, width=max(1, round(width * SCALE)), joint="curve")

    def line(self, start, end, colour, width, round_caps=False):
        self.draw.line(self._pts([start, end]), fill=colour, width=max(1, round(width * SCALE)))
        if round_caps:
            for x, y in (start, end):
                self.disc((x, y), width / 2, colour)

    def rect(self, box, fill, outline=None, width=0):
        x0, y0, x1, y1 = box
        self.polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], fill, outline, width)

    def disc(self, centre, radius, colour):
        cx, cy = centre
        self.draw.ellipse([(cx - radius) * SCALE, (cy - radius) * SCALE, (cx + radius) * SCALE, (cy + radius) * SCALE],
                          fill=colour)

    def arc(self, centre, radius, start, end, colour, width):
        """An arc of a circle, angles in degrees clockwise from three o'clock."""
        cx, cy = centre
        box = [(cx - radius) * SCALE, (cy - radius) * SCALE, (cx + radius) * SCALE, (cy + radius) * SCALE]
        self.draw.arc(box, start, end, fill=colour, width=max(1, round(width * SCALE)))

    def pixel(self, x, y, colour):
        self.draw.rectangle((x * SCALE, y * SCALE, (x + 1) * SCALE - 1, (y + 1) * SCALE - 1), fill=colour)

    def rendered(self):
        return self.image.resize((self.width, self.height), Image.BOX)


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def nearest_index(colour, palette, cache):
    found = cache.get(colour)
    if found is None:
        found = min(range(len(palette)),
                    key=lambda i: sum((colour[k] - palette[i][k]) ** 2 for k in range(3)))
        cache[colour] = found
    return found


def palette_image(rgb, palette):
    """Maps every pixel to the nearest colour of a palette of at most 16."""
    assert len(palette) <= 16
    cache = {}
    out = Image.new("P", rgb.size)
    out.putpalette([c for colour in palette for c in colour] + [0, 0, 0] * (16 - len(palette)))
    out.putdata([nearest_index(p, palette, cache) for p in rgb.getdata()])
    return out


def own_palette(rgb, background, colours):
    """The background first, then up to colours - 1 colours chosen by median
    cut from the pixels that are not background."""
    others = [p for p in rgb.getdata() if p != background]
    strip = Image.new("RGB", (max(1, len(others)), 1))
    strip.putdata(others or [background])
    chosen = strip.quantize(colors=colours - 1, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    flat = chosen.getpalette()[: 3 * (colours - 1)]
    palette = [background] + [tuple(flat[i:i + 3]) for i in range(0, len(flat), 3)]
    return list(dict.fromkeys(palette))


def save_palette(image, name, transparent_index=None):
    options = {"bits": 4, "optimize": False}
    if transparent_index is not None:
        options["transparency"] = transparent_index
    image.save(OUT_DIR / f"{name}.png", **options)


def save_picture(canvas, name, mirrored_name=None):
    """A 16-colour picture on a transparent background, and optionally its
    mirror image with the same palette."""
    rgb = canvas.rendered()
    palette = own_palette(rgb, FACE, 16)
    save_palette(palette_image(rgb, palette), name, transparent_index=0)
    if mirrored_name is not None:
        save_palette(palette_image(rgb.transpose(Image.FLIP_LEFT_RIGHT), palette), mirrored_name, transparent_index=0)


# ---- The LCD: seven-segment digits, colon, slash and status labels ---------

LCD_BLACK = (0, 0, 0)
LCD_LIT = (60, 255, 90)
LCD_DIM = (10, 44, 17)

# Black, four steps to the dim green, nine steps to the lit green, and two
# mixtures for pixels that touch both kinds of segment.
LCD_PALETTE = ([LCD_BLACK]
               + [mix(LCD_BLACK, LCD_DIM, t / 4) for t in range(1, 5)]
               + [mix(LCD_BLACK, LCD_LIT, t / 9) for t in range(1, 10)]
               + [mix(LCD_DIM, LCD_LIT, 1 / 3), mix(LCD_DIM, LCD_LIT, 2 / 3)])

SEGMENTS_OF = {
    0: "abcdef", 1: "bc", 2: "abdeg", 3: "abcdg", 4: "bcfg",
    5: "acdfg", 6: "acdefg", 7: "abc", 8: "abcdefg", 9: "abcdfg",
    None: "",
}


class DigitShape:
    """Where a digit's segments lie: the centre lines of the left and right
    columns and of the top, middle and bottom rows, the stroke thickness, the
    gap between neighbouring segments and the forward slant."""

    def __init__(self, width, height, left, right, top, middle, bottom, thickness, gap, slant):
        self.width, self.height = width, height
        self.left, self.right = left, right
        self.top, self.middle, self.bottom = top, middle, bottom
        self.thickness, self.gap, self.slant = thickness, gap, slant

    def slanted(self, points):
        centre = self.height / 2
        return [(x + self.slant * (centre - y), y) for x, y in points]

    def segment(self, name):
        t, g = self.thickness / 2, self.gap
        l, r, top, mid, bot = self.left, self.right, self.top, self.middle, self.bottom

        def horizontal(y):
            x0, x1 = l + g, r - g
            return [(x0, y), (x0 + t, y - t), (x1 - t, y - t), (x1, y), (x1 - t, y + t), (x0 + t, y + t)]

        def vertical(x, y0, y1):
            y0, y1 = y0 + g, y1 - g
            return [(x, y0), (x + t, y0 + t), (x + t, y1 - t), (x, y1), (x - t, y1 - t), (x - t, y0 + t)]

        shapes = {
            "a": horizontal(top), "g": horizontal(mid), "d": horizontal(bot),
            "f": vertical(l, top, mid), "b": vertical(r, top, mid),
            "e": vertical(l, mid, bot), "c": vertical(r, mid, bot),
        }
        return self.slanted(shapes[name])


LARGE = DigitShape(21, 25, left=4.0, right=16.6, top=2.4, middle=12.5, bottom=22.6,
                   thickness=2.9, gap=0.8, slant=0.09)
# The small digits' strokes lie on whole pixels, which keeps them sharp.
SMALL = DigitShape(10, 13, left=2.0, right=8.0, top=2.0, middle=7.0, bottom=12.0,
                   thickness=2.0, gap=0.45, slant=0.06)


def digit(shape, value):
    canvas = Canvas(shape.width, shape.height, LCD_BLACK)
    lit = SEGMENTS_OF[value]
    for name in "abcdefg":
        canvas.polygon(shape.segment(name), LCD_LIT if name in lit else LCD_DIM)
    return canvas


def colon(lit):
    canvas = Canvas(10, 25, LCD_BLACK)
    for centre_y in (LARGE.middle - 4.8, LARGE.middle + 4.8):
        dot = LARGE.slanted([(3.3, centre_y - 1.8), (6.9, centre_y - 1.8), (6.9, centre_y + 1.8),
                             (3.3, centre_y + 1.8)])
        if lit:
            canvas.polygon(dot, LCD_LIT)
        else:
            canvas.polygon(dot, LCD_BLACK, outline=LCD_DIM, width=1.0)
    return canvas


def slash():
    canvas = Canvas(10, 13, LCD_BLACK)
    canvas.line((2.2, 11.8), (7.8, 1.2), LCD_LIT, 1.6)
    return canvas


# A 5 x 7 pixel font for the status words.
LETTERS = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "N": ["#...#", "##..#", "##..#", "#.#.#", "#..##", "#..##", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "S": [".###.", "#...#", "#....", ".###.", "....#", "#...#", ".###."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
}


def status_label(word):
    canvas = Canvas(50, 10, LCD_BLACK)
    advance = 6
    x0 = (50 - (len(word) * advance - 1)) // 2
    for n, letter in enumerate(word):
        for row, bits in enumerate(LETTERS[letter]):
            for col, bit in enumerate(bits):
                if bit == "#":
                    canvas.pixel(x0 + n * advance + col, 1 + row, LCD_LIT)
    return canvas


def save_lcd(canvas, name):
    save_palette(palette_image(canvas.rendered(), LCD_PALETTE), name)


def make_lcd():
    save_lcd(digit(LARGE, 0), 8030)
    for d in range(1, 10):
        save_lcd(digit(LARGE, d), 8016 - d)
    save_lcd(digit(LARGE, None), 8006)
    save_lcd(digit(SMALL, None), 8016)
    for d in range(1, 10):
        save_lcd(digit(SMALL, d), 8026 - d)
    save_lcd(digit(SMALL, 0), 8029)
    save_lcd(colon(True), 8003)
    save_lcd(colon(False), 8004)
    save_lcd(slash(), 8005)
    save_lcd(status_label("PLAYING"), 8027)
    save_lcd(status_label("STOPPED"), 8028)
    save_lcd(status_label(""), 8031)
    save_lcd(status_label("PAUSED"), 8032)


# ---- Button pictures -------------------------------------------------------

INK = (38, 40, 52)
INK_EDGE = (14, 14, 20)


def previous_picture():
    canvas = Canvas(20, 20, FACE)
    canvas.rect((4.0, 5.0, 6.6, 15.0), INK, INK_EDGE, 0.6)
    canvas.polygon([(7.2, 10.0), (15.6, 5.0), (15.6, 15.0)], INK, INK_EDGE, 0.6)
    return canvas


def play_picture():
    canvas = Canvas(20, 20, FACE)
    canvas.polygon([(6.0, 4.0), (16.0, 10.0), (6.0, 16.0)], (40, 190, 50), (0, 95, 10), 0.9)
    canvas.polygon([(7.2, 6.4), (12.0, 9.3), (7.2, 9.3)], (90, 215, 95))
    return canvas


def stop_picture():
    canvas = Canvas(20, 20, FACE)
    canvas.rect((5.0, 5.0, 15.0, 15.0), (215, 35, 30), (120, 0, 0), 0.9)
    canvas.rect((6.2, 6.2, 13.8, 8.2), (245, 110, 100))
    return canvas


def hammer_picture():
    canvas = Canvas(20, 20, FACE)
    # The head lies across the handle's end: along is its long axis, out
    # points away from the handle.
    centre = (13.2, 6.8)
    along, out = (0.7071, 0.7071), (0.7071, -0.7071)

    def head_point(a, o):
        return (centre[0] + along[0] * a + out[0] * o, centre[1] + along[1] * a + out[1] * o)

    canvas.line((3.4, 16.6), head_point(0, 0), (92, 52, 18), 3.0, round_caps=True)
    canvas.line((3.6, 16.0), head_point(-0.3, -0.4), (178, 114, 52), 1.2)
    # A square striking face on one side, a tapering peen on the other.
    outline = [head_point(a, o) for a, o in
               ((-6.0, -1.0), (-6.0, 1.0), (-1.8, 2.2), (4.6, 2.2), (4.6, -2.2), (-1.8, -2.2))]
    canvas.polygon(outline, (118, 122, 136), (36, 38, 46), 0.8)
    canvas.polygon([head_point(a, o) for a, o in ((-5.0, 0.6), (-1.8, 1.5), (3.8, 1.5), (3.8, 0.5), (-1.8, 0.5))],
                   (206, 210, 222))
    return canvas


def folder_picture():
    canvas = Canvas(20, 20, FACE)
    edge = (110, 78, 10)
    # Back of the folder with its tab.
    canvas.polygon([(2.0, 5.0), (7.0, 5.0), (8.5, 6.6), (15.5, 6.6), (15.5, 16.0), (2.0, 16.0)],
                   (214, 162, 40), edge, 0.8)
    # A sheet of paper inside.
    canvas.polygon([(4.0, 8.0), (14.0, 8.0), (14.0, 12.0), (4.0, 12.0)], (250, 250, 245), (150, 150, 150), 0.5)
    # Front flap, opened towards the viewer.
    canvas.polygon([(2.0, 16.0), (5.0, 9.4), (18.6, 9.4), (15.5, 16.0)], (252, 214, 90), edge, 0.8)
    return canvas


def power_picture():
    canvas = Canvas(19, 19, FACE)
    red, dark = (215, 25, 20), (120, 0, 0)
    centre, radius = (9.5, 10.3), 6.2
    canvas.arc(centre, radius + 0.5, -50, 230, dark, 3.4)
    canvas.arc(centre, radius + 0.1, -46, 226, red, 2.4)
    canvas.line((9.5, 2.4), (9.5, 9.6), dark, 3.4, round_caps=True)
    canvas.line((9.5, 2.6), (9.5, 9.4), red, 2.2, round_caps=True)
    return canvas


def bin_picture():
    """The delete button's waste bin, 23 x 22, in 24-bit colour."""
    canvas = Canvas(23, 22, FACE)
    edge = (40, 44, 52)
    # Body: tapering, shaded like a metal can, with ribs.
    top, bottom = 6.5, 20.5
    body = [(5.0, top), (18.0, top), (16.6, bottom), (6.4, bottom)]
    canvas.polygon(body, (150, 156, 168))
    steps = 24
    for i in range(steps):
        t0, t1 = i / steps, (i + 1) / steps
        light = 1 - abs((t0 + t1) / 2 - 0.35) * 1.6
        colour = mix((86, 92, 106), (226, 230, 238), max(0.0, light))
        xt0, xt1 = 5.0 + 13.0 * t0, 5.0 + 13.0 * t1
        xb0, xb1 = 6.4 + 10.2 * t0, 6.4 + 10.2 * t1
        canvas.polygon([(xt0, top), (xt1, top), (xb1, bottom), (xb0, bottom)], colour)
    for t in (0.25, 0.5, 0.75):
        canvas.line((5.0 + 13.0 * t, top + 1.6), (6.4 + 10.2 * t, bottom - 1.2), (96, 102, 116), 0.8)
    canvas.polygon(body, None, edge, 0.7)
    # Lid and its handle.
    canvas.rect((9.0, 2.0, 14.0, 4.2), None, edge, 0.9)
    canvas.rect((3.6, 4.0, 19.4, 6.6), (176, 182, 194), edge, 0.7)
    canvas.rect((4.4, 4.6, 18.6, 5.2), (232, 236, 242))
    # The face colour is transparent. The bin's blue-grey metal and every
    # blend of it with the face stay off that neutral grey.
    canvas.rendered().save(OUT_DIR / "8000.png", transparency=FACE, optimize=True)


# ---- The About page's loudspeakers ----------------------------------------

def loudspeaker():
    canvas = Canvas(40, 40, FACE)
    edge = (30, 30, 36)

    def at(x, y):
        # Drawn on a 40-pixel grid, then spread a little to fill the picture.
        return (20 + (x - 20) * 1.15, 20 + (y - 20) * 1.15)

    # Magnet box and cone, facing right; the cone is lit from above.
    canvas.polygon([at(4, 14), at(11, 14), at(11, 26), at(4, 26)], (70, 72, 84), edge, 1.0)
    canvas.polygon([at(5, 15), at(10, 15), at(10, 16.6), at(5, 16.6)], (120, 122, 136))
    strips = 20
    for i in range(strips):
        t0, t1 = i / strips, (i + 1) / strips
        colour = mix((205, 208, 220), (92, 96, 112), (t0 + t1) / 2)
        canvas.polygon([at(11, 14 + 12 * t0), at(21, 5 + 30 * t0), at(21, 5 + 30 * t1), at(11, 14 + 12 * t1)], colour)
    canvas.polygon([at(11, 14), at(21, 5), at(21, 35), at(11, 26)], None, edge, 1.0)
    # Sound waves.
    for radius in (6.0, 10.5, 15.0):
        canvas.arc(at(21, 20), radius * 1.15, -45, 45, (30, 70, 190), 2.4)
    return canvas


# ---- The background --------------------------------------------------------

class ValueNoise:
    """Smoothly interpolated random values on an integer lattice."""

    def __init__(self, seed, size=64):
        rng = random.Random(seed)
        self.size = size
        self.values = [[rng.random() for _ in range(size)] for _ in range(size)]

    def at(self, x, y):
        x0, y0 = math.floor(x), math.floor(y)
        fx, fy = x - x0, y - y0
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        s = self.size
        v = self.values
        a, b = v[y0 % s][x0 % s], v[y0 % s][(x0 + 1) % s]
        c, d = v[(y0 + 1) % s][x0 % s], v[(y0 + 1) % s][(x0 + 1) % s]
        return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy

    def turbulence(self, x, y, octaves):
        total, amplitude, frequency, norm = 0.0, 1.0, 1.0, 0.0
        for _ in range(octaves):
            total += amplitude * self.at(x * frequency, y * frequency)
            norm += amplitude
            amplitude *= 0.5
            frequency *= 2.0
        return total / norm


def background():
    """Light grey marble: soft clouds crossed by a few winding veins and
    fainter hair-lines, in 16 greys, with a little grain against banding."""
    width, height = 331, 108
    veins, hairs, clouds = ValueNoise(seed=8001), ValueNoise(seed=8002), ValueNoise(seed=8003)
    grain = random.Random(8001)
    dark, light = (160, 160, 163), (232, 232, 230)
    palette = [mix(dark, light, i / 15) for i in range(16)]
    data = []
    for y in range(height):
        for x in range(width):
            # Warp the plane so that the veins wander.
            wx = x + 30 * (hairs.turbulence(x / 60, y / 60, 4) - 0.5)
            wy = y + 30 * (clouds.turbulence(x / 60 + 9, y / 60 + 3, 4) - 0.5)
            main = math.sin((wx * 0.0065 + wy * 0.010) * 2 * math.pi + veins.turbulence(wx / 70, wy / 70, 6) * 8)
            vein = math.exp(-(main / 0.09) ** 2) + 0.25 * math.exp(-(main / 0.4) ** 2)
            vein *= 0.5 + 0.8 * veins.turbulence(x / 80 + 50, y / 80 + 50, 3)
            fine = math.sin((wx * -0.006 + wy * 0.02) * 2 * math.pi + hairs.turbulence(wx / 35 + 40, wy / 35 + 11, 5) * 12)
            hair = math.exp(-(fine / 0.07) ** 2)
            cloud = clouds.turbulence(x / 45 + 20, y / 45 + 7, 5) - 0.5
            value = 0.80 + cloud * 0.35 - vein * 0.34 - hair * 0.2 + (grain.random() - 0.5) * 0.05
            data.append(min(15, max(0, round((value - 0.25) / 0.75 * 15))))
    image = Image.new("P", (width, height))
    image.putpalette([c for colour in palette for c in colour])
    image.putdata(data)
    save_palette(image, 8001)


# ---- The program icon ------------------------------------------------------

# The icon's shapes on a 64-unit square, y downward: the same list draws the
# bitmaps at every size and the scalable SVG.
ICON_GREEN = (60, 255, 90)
ICON_SHAPES = [
    ("rounded", (2, 2, 62, 62), 12, (110, 114, 124)),
    ("rounded", (3.5, 3.5, 60.5, 60.5), 10.5, (206, 210, 218)),
    ("rounded", (9, 9, 55, 55), 6, (70, 74, 84)),
    ("rounded", (10, 10, 54, 54), 5, (8, 14, 10)),
    ("head", (21.5, 43.5), None, ICON_GREEN),
    ("head", (41.5, 39.5), None, ICON_GREEN),
    ("polygon", [(24.6, 19), (27.6, 19), (27.6, 43), (24.6, 43)], None, ICON_GREEN),
    ("polygon", [(44.6, 15), (47.6, 15), (47.6, 39), (44.6, 39)], None, ICON_GREEN),
    ("polygon", [(24.6, 18), (47.6, 13.5), (47.6, 19.5), (24.6, 24)], None, ICON_GREEN),
]
# A note head: an ellipse tilted up to the right, as note heads are drawn.
HEAD_RADII = (6.2, 4.3)
HEAD_ANGLE = -25
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def head_points(cx, cy, steps=48):
    angle = math.radians(HEAD_ANGLE)
    points = []
    for step in range(steps):
        t = 2 * math.pi * step / steps
        x, y = HEAD_RADII[0] * math.cos(t), HEAD_RADII[1] * math.sin(t)
        points.append((cx + x * math.cos(angle) - y * math.sin(angle), cy + x * math.sin(angle) + y * math.cos(angle)))
    return points


def icon_image(size):
    """The program icon at size x size pixels."""
    scale = size * SCALE / 64
    image = Image.new("RGBA", (size * SCALE, size * SCALE), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    for kind, geometry, radius, colour in ICON_SHAPES:
        fill = colour + (255,)
        if kind == "rounded":
            draw.rounded_rectangle([v * scale for v in geometry], radius=radius * scale, fill=fill)
        elif kind == "head":
            draw.polygon([(x * scale, y * scale) for x, y in head_points(*geometry)], fill=fill)
        else:
            draw.polygon([(x * scale, y * scale) for x, y in geometry], fill=fill)
    return image.resize((size, size), Image.BOX)


def icon_svg():
    """The program icon as SVG, from the same shapes."""
    def colour(c):
        return "#%02x%02x%02x" % c

    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">']
    for kind, geometry, radius, fill in ICON_SHAPES:
        if kind == "rounded":
            x0, y0, x1, y1 = geometry
            parts.append('  <rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s"/>'
                         % (x0, y0, x1 - x0, y1 - y0, radius, colour(fill)))
        elif kind == "head":
            cx, cy = geometry
            parts.append('  <ellipse cx="%g" cy="%g" rx="%g" ry="%g" transform="rotate(%g %g %g)" fill="%s"/>'
                         % (cx, cy, HEAD_RADII[0], HEAD_RADII[1], HEAD_ANGLE, cx, cy, colour(fill)))
        else:
            points = " ".join("%g,%g" % point for point in geometry)
            parts.append('  <polygon points="%s" fill="%s"/>' % (points, colour(fill)))
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def icon():
    """The window's icon (64 pixels, built into the program) and the
    desktop's icon theme files: PNG at each usual size and a scalable SVG."""
    icon_image(64).save(OUT_DIR / "icon.png", optimize=True)
    theme = OUT_DIR.parent / "icons"
    for size in ICON_SIZES:
        folder = theme / ("%dx%d" % (size, size))
        folder.mkdir(parents=True, exist_ok=True)
        icon_image(size).save(folder / "tunedeck.png", optimize=True)
    (theme / "scalable").mkdir(parents=True, exist_ok=True)
    (theme / "scalable" / "tunedeck.svg").write_text(icon_svg())


def main():
    OUT_DIR.mkdir(parents=True, exist_ok=True)
    make_lcd()
    save_picture(previous_picture(), 9006, mirrored_name=9007)
    save_picture(play_picture(), 9002)
    save_picture(stop_picture(), 9004)
    save_picture(hammer_picture(), 9008)
    save_picture(folder_picture(), 9000)
    save_picture(power_picture(), 9001)
    bin_picture()
    save_picture(loudspeaker(), 807, mirrored_name=808)
    background()
    icon()


if __name__ == "__main__":
    import sys
    if sys.argv[1:] == ["icons"]:
        OUT_DIR.mkdir(parents=True, exist_ok=True)
        icon()
    else:
        main()
