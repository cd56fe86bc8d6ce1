#!/usr/bin/env python3
"""Draws the on-screen keyboard's pictures: the panel background and the 51 keys, each in its
normal look (keyboard/) and its pressed look (keyboard/select/), for every built-in theme.

Keys are rounded plates with a one-pixel shadow. Character keys show their signs (letters,
digits, punctuation) set in Noto Sans (Debian: fonts-noto-core); the keys that do something
show line icons (shift, delete, cursor arrows, space, enter) or the signs of the page they lead
to ("123", "abc", "#+="). No words are drawn: every word the keyboard needs comes from the
language files. The pressed look is the same drawing on the theme's accent plate (colours from
../palette.py).

Key sizes follow the keyboard's grid: 66 x 42 under theme 1 (rows 54 pixels apart), 66 x 40
under the other themes (rows 45 apart); the enter key is 69 high and the wide space key 138
wide. Every picture is an SVG written here and rendered to PNG with rsvg-convert (Debian:
librsvg2-bin):

    data/res-src/keyboard/make_keyboard_images.py [DATA_DIR]   (default: the data/ folder above)
"""
import os
import sys
from xml.sax.saxutils import escape

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from palette import THEMES, check, colours  # noqa: E402
from svg_render import render, svg  # noqa: E402

FONT = "Noto Sans"

WIDTH = 66
WIDE = 138
ENTER_HEIGHT = 69
RADIUS = 7
STROKE = 2


def key_height(theme):
    return 42 if theme == 1 else 40


def panel_height(theme):
    return 222 if theme == 1 else 180


# ---------------------------------------------------------------------------------------------
# Icons: (width, height, colour) -> SVG body, centred in the key.

def icon_shift(filled):
    def body(w, h, c):
        cx, top = w / 2, h / 2 - 8.5
        d = ("M%.1f %.1f L%.1f %.1f L%.1f %.1f L%.1f %.1f L%.1f %.1f L%.1f %.1f L%.1f %.1f Z"
             % (cx, top, cx + 8.5, top + 8.5, cx + 4, top + 8.5, cx + 4, top + 16,
                cx - 4, top + 16, cx - 4, top + 8.5, cx - 8.5, top + 8.5))
        fill = c if filled else "none"
        bar = ('<path d="M%.1f %.1f L%.1f %.1f"/>' % (cx - 4, top + 19.5, cx + 4, top + 19.5)
               if filled else "")
        return '<path d="%s" fill="%s"/>%s' % (d, fill, bar)
    return body


def icon_delete(w, h, c):
    x0, cy = w / 2 - 12, h / 2
    outline = ("M%.1f %.1f L%.1f %.1f L%.1f %.1f Q%.1f %.1f %.1f %.1f L%.1f %.1f "
               "Q%.1f %.1f %.1f %.1f L%.1f %.1f Z"
               % (x0, cy, x0 + 7, cy - 8, x0 + 22, cy - 8, x0 + 25, cy - 8, x0 + 25, cy - 5,
                  x0 + 25, cy + 5, x0 + 25, cy + 8, x0 + 22, cy + 8, x0 + 7, cy + 8))
    cross = ("M%.1f %.1f L%.1f %.1f M%.1f %.1f L%.1f %.1f"
             % (x0 + 11.5, cy - 3.5, x0 + 18.5, cy + 3.5, x0 + 18.5, cy - 3.5, x0 + 11.5, cy + 3.5))
    return '<path d="%s"/><path d="%s"/>' % (outline, cross)


def icon_chevron(direction):
    def body(w, h, c):
        cx, cy = w / 2, h / 2
        s = -1 if direction == "left" else 1
        return ('<path d="M%.1f %.1f L%.1f %.1f L%.1f %.1f"/>'
                % (cx - 3 * s, cy - 7, cx + 4 * s, cy, cx - 3 * s, cy + 7))
    return body


def icon_space(w, h, c):
    half = 24 if w > WIDTH else 14
    cx, cy = w / 2, h / 2 + 2
    return ('<path d="M%.1f %.1f L%.1f %.1f L%.1f %.1f L%.1f %.1f"/>'
            % (cx - half, cy - 5, cx - half, cy, cx + half, cy, cx + half, cy - 5))


def icon_enter(w, h, c):
    cx, cy = w / 2, h / 2
    return ('<path d="M%.1f %.1f L%.1f %.1f Q%.1f %.1f %.1f %.1f L%.1f %.1f"/>'
            '<path d="M%.1f %.1f L%.1f %.1f L%.1f %.1f"/>'
            % (cx + 9, cy - 10, cx + 9, cy + 1, cx + 9, cy + 4, cx + 6, cy + 4, cx - 10, cy + 4,
               cx - 5, cy - 1, cx - 10, cy + 4, cx - 5, cy + 9))


# ---------------------------------------------------------------------------------------------
# The 51 keys, by key code (image number 41 + code, pressed look 92 + code).
# (code, file name, kind, label): kind "char" a sign plate, "func" a function plate, "enter"
# the accent plate; label a text or an icon function.

def sign(text, size=19, spacing=0):
    return ("text", text, size, spacing)


KEYS = [(1 + d, "%d" % d, "char", sign("%d" % d, 23)) for d in range(10)] + [
    (11, "num", "func", sign("123", 16, 0.5)),
    (12, "num_more", "char", sign(".,:", 22, 4)),
    (13, "char", "func", sign("abc", 17, 0.5)),
    (14, "char_u", "char", sign("._@#/", 18, 1.5)),
    (15, "abc_u", "char", sign("ABC", 18, 1)),
    (16, "def_u", "char", sign("DEF", 18, 1)),
    (17, "ghi_u", "char", sign("GHI", 18, 1)),
    (18, "jkl_u", "char", sign("JKL", 18, 1)),
    (19, "mno_u", "char", sign("MNO", 18, 1)),
    (20, "pqrs_u", "char", sign("PQRS", 18, 0.5)),
    (21, "tuv_u", "char", sign("TUV", 18, 1)),
    (22, "wxyz_u", "char", sign("WXYZ", 18, 0)),
    (23, "char_l", "char", sign("._@#/", 18, 1.5)),
    (24, "abc_l", "char", sign("abc", 20, 1)),
    (25, "def_l", "char", sign("def", 20, 1)),
    (26, "ghi_l", "char", sign("ghi", 20, 1)),
    (27, "jkl_l", "char", sign("jkl", 20, 1)),
    (28, "mno_l", "char", sign("mno", 20, 1)),
    (29, "pqrs_l", "char", sign("pqrs", 20, 0.5)),
    (30, "tuv_l", "char", sign("tuv", 20, 1)),
    (31, "wxyz_l", "char", sign("wxyz", 20, 0)),
    (32, "left", "func", ("icon", icon_chevron("left"))),
    (33, "right", "func", ("icon", icon_chevron("right"))),
    (34, "enter", "enter", ("icon", icon_enter)),
    (35, "del", "func", ("icon", icon_delete)),
    (36, "space2", "char", ("icon", icon_space)),
    (37, "space", "char", ("icon", icon_space)),
    (38, "upper", "func", ("icon", icon_shift(True))),
    (39, "lower", "func", ("icon", icon_shift(False))),
    (40, "symbol", "func", sign("#+=", 16, 0.5)),
    (41, "symbol0", "char", sign(".,", 22, 5)),
    (42, "symbol1", "char", sign("!?", 20, 4)),
    (43, "symbol2", "char", sign("()[]", 19, 3)),
    (44, "symbol3", "char", sign("/\\|", 19, 4)),
    (45, "symbol4", "char", sign("$%", 19, 3)),
    (46, "symbol5", "char", sign("@#&", 18, 2)),
    (47, "symbol6", "char", sign("+-*^", 19, 3)),
    (48, "symbol7", "char", sign("_{}", 19, 3)),
    (49, "symbol8", "char", sign(":;", 21, 5)),
    (50, "symbol9", "char", sign("<>=", 19, 3)),
    (51, "symbol_more", "char", sign("'\"`~", 19, 4)),
]


def key_size(code, theme):
    w = WIDE if code == 36 else WIDTH
    h = ENTER_HEIGHT if code == 34 else key_height(theme)
    return w, h


def plate(w, h, fill, shadow):
    return ('<rect x="0.5" y="1" width="%.1f" height="%.1f" rx="%d" fill="%s"/>'
            '<rect x="0.5" y="0" width="%.1f" height="%.1f" rx="%d" fill="%s"/>'
            % (w - 1, h - 1, RADIUS, shadow, w - 1, h - 1.5, RADIUS, fill))


def label_svg(label, w, h, colour):
    if label[0] == "icon":
        return ('<g fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" '
                'stroke-linejoin="round">%s</g>' % (colour, STROKE, label[1](w, h, colour)))
    _, text, size, spacing = label
    # Baseline placed so that capitals and digits sit in the middle of the plate.
    baseline = (h - 1.5) / 2 + size * 0.36
    # Letter spacing is added after every glyph, the last one too: shift back by half of it.
    return ('<text x="%.2f" y="%.2f" font-family="%s" font-size="%s" letter-spacing="%s" '
            'text-anchor="middle" fill="%s">%s</text>'
            % (w / 2 + spacing / 2, baseline, FONT, size, spacing, colour, escape(text)))


def key_svg(code, kind, label, theme, pressed):
    c = colours(theme)
    w, h = key_size(code, theme)
    if kind == "enter":
        fill = c["accent_pressed"] if pressed else c["accent"]
        ink = c["on_accent"]
    elif pressed:
        fill, ink = c["accent"], c["on_accent"]
    else:
        fill = c["func"] if kind == "func" else c["plate"]
        ink = c["sign"]
    body = plate(w, h, fill, c["shadow"]) + label_svg(label, w, h, ink)
    return w, h, body


def panel_svg(theme):
    c = colours(theme)
    h = panel_height(theme)
    body = ('<rect x="0" y="0" width="360" height="%d" fill="%s"/>'
            '<rect x="0" y="0" width="360" height="1" fill="%s"/>'
            % (h, c["panel"], c["panel_line"]))
    return 360, h, body




def main():
    here = os.path.dirname(os.path.abspath(__file__))
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(os.path.join(here, "..", ".."))
    check()
    for theme in sorted(THEMES):
        out = os.path.join(data, "res", "MIREL", "quarn", "theme%d" % theme, "keyboard")
        os.makedirs(os.path.join(out, "select"), exist_ok=True)
        render(*panel_svg(theme), os.path.join(out, "bg.png"))
        for code, name, kind, label in KEYS:
            render(*key_svg(code, kind, label, theme, False), os.path.join(out, name + ".png"))
            render(*key_svg(code, kind, label, theme, True),
                   os.path.join(out, "select", name + ".png"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
