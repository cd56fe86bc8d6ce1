#!/usr/bin/env python3
"""Draws the screensaver's pictures into every theme (z:\\quarn\\themeN\\screensavers\\) and
writes its layout into the layout folders of theme1 and theme2.

The page stands over photographs and covers, so its marks are the same in every theme: light
line drawings with a soft dark halo that keeps them legible on bright pictures. The clock's
figures are the number view's glyphs (../number) drawn four times larger; AM and PM are two
small letter pairs; the lock is a padlock. The background shown without a picture is a quiet
vertical gradient.

Run from anywhere: python3 data/res-src/screensaver/make_screensaver.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "number"))
from palette import THEMES  # noqa: E402
from svg_render import render_svg  # noqa: E402
from make_number_images import GLYPHS, HEIGHT  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(HERE), "module_label"))
from make_module_label import layout_text  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "res", "MIREL"))
INK = "#F4F4F2"
HALO = "#000000"
SCALE = 4
STROKE = 1.15
W, H = 360, 480
FILES = {"colon": "colon", "slash": "slash", "-": "-", "percent": "percent"}

# Letter pairs on a 12-unit-high grid, drawn as strokes.
LETTERS = {
    "A": (8, "M1 11 L4 1 L7 11 M2.2 7.5 L5.8 7.5"),
    "P": (7, "M1.2 11 L1.2 1 L4.2 1 C5.8 1 6.6 2 6.6 3.4 C6.6 4.9 5.7 5.9 4.2 5.9 L1.2 5.9"),
    "M": (9, "M1 11 L1 1 L4.5 7 L8 1 L8 11"),
}
LOCK = ('<rect x="7" y="14" width="18" height="14" rx="3"/>'
        '<path d="M11 14 V10 a5 5 0 0 1 10 0 V14"/><path d="M16 19.5 V23"/>')


def stroke_group(body, width, colour):
    return ('<g fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" '
            'stroke-linejoin="round">%s</g>' % (colour, width, body))


def haloed(w, h, body, width, scale=1.0):
    inner = (stroke_group(body, width * 2.6, HALO).replace('stroke="%s"' % HALO,
             'stroke="%s" stroke-opacity="0.28"' % HALO) + stroke_group(body, width, INK))
    inner = inner.replace('"C"', '"%s"' % INK)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %s %s">'
            '%s</svg>\n' % (w, h, w / scale, h / scale, inner))


def draw_pictures(theme):
    out = os.path.join(ROOT, "quarn", "theme%d" % theme, "screensavers")
    os.makedirs(out, exist_ok=True)
    for name, (width, body) in GLYPHS.items():
        target = os.path.join(out, "digit_%s.png" % FILES.get(name, name))
        render_svg(haloed(width * SCALE, HEIGHT * SCALE, body, STROKE, SCALE),
                   width * SCALE, HEIGHT * SCALE, target)
    for mark in ("AM", "PM"):
        x, paths = 1, []
        for letter in mark:
            width, d = LETTERS[letter]
            paths.append('<path transform="translate(%d 0)" d="%s"/>' % (x, d))
            x += width + 1
        render_svg(haloed(2 * (x + 1), 24, "".join(paths), 1.3, 2.0), 2 * (x + 1), 24,
                   os.path.join(out, mark.lower() + ".png"))
    render_svg(haloed(32, 32, LOCK, 2.0), 32, 32, os.path.join(out, "lock.png"))
    render_svg('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d">'
               '<defs><linearGradient id="g" x1="0" y1="0" x2="0.35" y2="1">'
               '<stop offset="0" stop-color="#1B2633"/><stop offset="0.6" stop-color="#16303A"/>'
               '<stop offset="1" stop-color="#0E1A1F"/></linearGradient></defs>'
               '<rect width="%d" height="%d" fill="url(#g)"/></svg>\n' % (W, H, W, H),
               W, H, os.path.join(out, "bg.png"))


def node(kind, fields):
    fields[kind] = True
    return (kind, fields)


def page():
    digit_h = HEIGHT * SCALE
    children = [
        node("numview", {"name": "screensavers_nv_time", "img_path": ["screensavers\\digit_"],
                         "align_type": "center", "x": 30, "y": 120, "w": 300, "h": digit_h}),
        node("imageview", {"name": "screensavers_iv_am", "img_path": ["screensavers\\am.png"],
                           "x": 148, "y": 188, "w": 64, "h": 24}),
        node("imageview", {"name": "screensavers_iv_pm", "img_path": ["screensavers\\pm.png"],
                           "x": 148, "y": 188, "w": 64, "h": 24}),
        node("textview", {"name": "screensavers_tv_info", "type": "center",
                          "color": "0x%s" % INK[1:], "x": 24, "y": 226, "w": 312, "h": 30,
                          "size": 17}),
        node("imageview", {"name": "screensavers_iv_lock", "img_path": ["screensavers\\lock.png"],
                           "x": 164, "y": 420, "w": 32, "h": 32}),
        node("imageview", {"name": "screensavers_iv_back", "x": 0, "y": 0, "w": 0, "h": 0}),
    ]
    return {"children": children, "name": "vg_screensavers_orlo", "type": "wmt_view",
            "wmtview_x": 0, "wmtview_y": 0, "wmtview_w": W, "wmtview_h": H,
            "x": 0, "y": 0, "w": W, "h": H, "zorder": 750,
            "img_path": ["screensavers\\bg.png"],
            # At rest at 0; pushed up to -480 or right to 360 it is dismissed.
            "scroll_min_x": 0, "scroll_max_x": W, "scroll_min_y": -H, "scroll_max_y": 0,
            "color": "0x101418", "viewgroup": True}


def main():
    for theme in THEMES:
        draw_pictures(theme)
    for theme in (1, 2):
        path = os.path.join(ROOT, "layout", "theme%d" % theme, "orlo_screensavers.view")
        with open(path, "w", encoding="utf-8") as f:
            f.write(layout_text(page()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
