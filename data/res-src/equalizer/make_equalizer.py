#!/usr/bin/env python3
"""Writes the equalizer screen's two layouts into theme1 (dark) and theme2 (light): the band page
"orlo_equalizer.view" (the screen's width, all ten bands at once; the code draws its graph)
under the title page "orlo_eq_title.view" (status bar, then back, title, preset, reset and the
switch as 44 px high buttons), draws the title page's pictures into every theme
(z:\\quarn\\themeN\\eq\\) and adds the title texts to "settings.ini" in English and simplified
Chinese. The band graph's own pictures
(labels, digits, signs, knobs) belong to the theme images.

Each preset's picture is its built-in curve drawn small, so the title shows which one is in force
without a word baked into an image.

Run from anywhere: python3 data/res-src/equalizer/make_equalizer.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "settings"))
from palette import THEMES, check, colours  # noqa: E402
from texts_file import put_texts  # noqa: E402
from svg_render import render  # noqa: E402
from make_settings import hexcolour, icon_body, layout_text, stroked, switch, text, write  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "res", "MIREL"))
W = 360
STATUS_H = 32
TITLE_H = 80            # the status bar and one row of 44 px buttons
BAND_W = W              # ten bands of 36 px, none off screen
BAND_H = 480 - TITLE_H  # +-12 dB at 15 px a dB, the labels 11 px above the bottom
ICON = 24
BUTTON_H = 44
# Full-screen pages stand above the library's tab and label bars (500), which the side menu
# leaves beside it, and under the status bar (800), the pull menus and the dialogs.
BAND_Z, TITLE_Z = 600, 610
# Buttons: a picture of the button's whole touch area (transparent but for the icon, centred in
# its first 44 px) over the button's label.
BACK_W, PRESET_W, RESET_W, SWITCH_W = 44, 92, 80, 52

# The built-in curves of presets 1..8 (preset 0, the user's own, has a picture of its own).
CURVES = {
    1: [3, 1, 0, -2, -4, -4, -2, 0, 1, 2], 2: [-2, 0, 2, 1, 0, 0, 0, 0, -2, -4],
    3: [0, 8, 8, 4, 0, 0, 0, 0, 2, 2], 4: [0, 0, 0, 4, 4, 4, 0, 2, 3, 4],
    5: [-2, 0, 2, 4, -2, -2, 0, 0, 4, 4], 6: [-2, 3, 4, 1, -2, -2, 0, 0, 4, 4],
    7: [-6, 0, 0, 0, 0, 0, 2, 0, 2, 0], 8: [-4, 0, 2, 1, 0, 0, 0, 0, -4, -6],
}
SLIDERS = ('<path d="M6 4v16M12 4v16M18 4v16"/><circle cx="6" cy="14" r="2"/>'
           '<circle cx="12" cy="8" r="2"/><circle cx="18" cy="16" r="2"/>')
RESET = '<path d="M4 12a8 8 0 1 0 2.3-5.6"/><path d="M4 4v4h4"/>'
TEXTS = {"eq_preset": ("Preset", "预设"), "eq_reset": ("Reset", "重置")}  # "eq_title" comes with the side menu


def curve_body(values):
    """The curve through ten points across the 24 px grid, ±8 dB to the picture's height."""
    points = []
    for i, v in enumerate(values):
        x = 3 + i * 2
        y = 12 - max(-8, min(8, v))
        points.append("%g,%g" % (x, y))
    return '<polyline points="%s"/>' % " ".join(points)


def draw_theme(theme):
    c = colours(theme)
    out = os.path.join(ROOT, "quarn", "theme%d" % theme, "eq")
    os.makedirs(out, exist_ok=True)
    accent, rest = c["accent_text"], c["text"]

    def button(w, body, name):
        # The 24 px icon in the middle of the button's first 44 x 44.
        pad = (BUTTON_H - ICON) // 2
        render(w, BUTTON_H, '<g transform="translate(%d %d)">%s</g>' % (pad, pad, body),
               os.path.join(out, name))

    button(PRESET_W, stroked(SLIDERS, accent), "preset_0.png")
    for preset, values in CURVES.items():
        button(PRESET_W, stroked(curve_body(values), accent), "preset_%d.png" % preset)
    button(RESET_W, stroked(RESET, rest), "reset.png")
    button(BACK_W, stroked(icon_body("back"), rest), "back.png")
    for on in (False, True):
        render(SWITCH_W, BUTTON_H, '<g transform="translate(6 10)">%s</g>' % switch(on, c),
               os.path.join(out, "switch_%s.png" % ("on" if on else "off")))


def picture(name, x, y, w, h, paths):
    return ("imageview", {"name": name, "x": x, "y": y, "w": w, "h": h, "img_path": paths,
                          "imageview": True})


def title_page(c):
    row = STATUS_H + (TITLE_H - STATUS_H - BUTTON_H) // 2
    label_y, label_h = row + (BUTTON_H - 24) // 2, 24
    presets = ["eq\\preset_%d.png" % i for i in range(8)]
    preset_x = W - SWITCH_W - RESET_W - PRESET_W
    reset_x = W - SWITCH_W - RESET_W
    # Labels come before the button pictures: a picture is drawn over its label and takes its taps.
    children = [
        ("viewgroup", {"name": "eq_title_vg_top", "x": 0, "y": 0, "w": W, "h": STATUS_H,
                       "viewgroup": True}),
        text("eq_title_tv_title", BACK_W, label_y - 2, preset_x - BACK_W, label_h + 4, 19, c["text"],
             "settings.ini", "eq_title"),
        text("eq_title_tv_preset", preset_x + BUTTON_H - 6, label_y, PRESET_W - BUTTON_H + 6, label_h, 14,
             c["text"], "settings.ini", "eq_preset"),
        text("eq_title_tv_reset", reset_x + BUTTON_H - 6, label_y, RESET_W - BUTTON_H + 6, label_h, 14,
             c["text"], "settings.ini", "eq_reset"),
        picture("eq_title_iv_back", 0, row, BACK_W, BUTTON_H, ["eq\\back.png"]),
        picture("eq_title_iv_preset", preset_x, row, PRESET_W, BUTTON_H, presets),
        picture("eq_title_iv_reset", reset_x, row, RESET_W, BUTTON_H, ["eq\\reset.png"]),
        picture("eq_title_iv_switch", W - SWITCH_W, row, SWITCH_W, BUTTON_H,
                ["eq\\switch_off.png", "eq\\switch_on.png"]),
    ]
    return {"children": children, "name": "vg_eq_title_orlo", "type": "wmt_view", "wmtview_x": 0,
            "wmtview_y": 0, "wmtview_w": W, "wmtview_h": TITLE_H, "x": 0, "y": 0, "w": W,
            "h": TITLE_H, "zorder": TITLE_Z, "color": hexcolour(c["background"]), "viewgroup": True}


def band_page(c):
    top = ("viewgroup", {"name": "equalizer_vg_top", "x": 0, "y": 0, "w": BAND_W, "h": 1,
                         "viewgroup": True})
    return {"children": [top], "name": "vg_equalizer_orlo", "type": "wmt_view", "wmtview_x": 0,
            "wmtview_y": TITLE_H, "wmtview_w": BAND_W, "wmtview_h": BAND_H, "x": 0, "y": 0,
            "w": BAND_W, "h": BAND_H, "zorder": BAND_Z, "color": hexcolour(c["background"]),
            "viewgroup": True}


def write_texts():
    for column, language in ((0, "english"), (1, "simplified_chinese")):
        path = os.path.join(ROOT, "str", language, "settings.ini.txt")
        put_texts(path, [(k, v[column]) for k, v in TEXTS.items()])


def main():
    check()
    for theme in THEMES:
        draw_theme(theme)
    for theme in (1, 2):
        c = colours(theme)
        folder = os.path.join(ROOT, "layout", "theme%d" % theme)
        write(os.path.join(folder, "orlo_eq_title.view"), layout_text(title_page(c)))
        write(os.path.join(folder, "orlo_equalizer.view"), layout_text(band_page(c)))
    write_texts()
    return 0


if __name__ == "__main__":
    sys.exit(main())
