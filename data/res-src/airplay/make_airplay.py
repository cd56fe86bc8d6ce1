#!/usr/bin/env python3
"""Writes the AirPlay receiver screen's resources: the page "orlo_airplay.view" (theme1 and
theme2 layout folders) with its default cover, drawn from SVG in every theme, the exit dialog
"airplay_exit.dlg" and the texts ("airplay.ini") in English and simplified Chinese.

Run from anywhere: python3 data/res-src/airplay/make_airplay.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from palette import THEMES, check, colours  # noqa: E402
from svg_render import render  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(HERE), "mode_screens"))
import make_mode_screens as mode  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(HERE), "module_label"))
from make_module_label import hexcolour, layout_text, write_texts  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(HERE), "settings"))
from make_settings import write  # noqa: E402

ROOT = mode.ROOT
# The page and dialog builders borrowed from the mode screens name their text file by this.
mode.INI = "airplay.ini"
W, H, TOP = mode.W, mode.H, mode.TOP
INI = mode.INI
COVER = 360  # the cover's side: the full width
TEXTS = {INI: {
    "airplay_title": ("AirPlay", "AirPlay"),
    "airplay_wait": ("Waiting for music from the sender…", "正在等待发送端的音乐…"),
    "airplay_exit": ("Stop receiving AirPlay?", "停止接收 AirPlay？"),
    "airplay_exit_yes": ("Stop", "停止"),
    "airplay_exit_no": ("Stay", "取消"),
}}


def cover_art(c):
    """The picture shown before the sender gives one: a quiet plate with a note and waves."""
    note = ('<g transform="translate(132 112)" fill="none" stroke="%s" stroke-width="10" '
            'stroke-linecap="round" stroke-linejoin="round">'
            '<path d="M36 104 V16 L104 4 V92"/>'
            '<circle cx="20" cy="104" r="18" fill="%s"/><circle cx="88" cy="92" r="18" fill="%s"/>'
            '</g>' % (c["text_secondary"], c["text_secondary"], c["text_secondary"]))
    waves = "".join('<path d="M%d 290 a%d %d 0 0 1 %d 0" fill="none" stroke="%s" '
                    'stroke-width="6" stroke-linecap="round"/>'
                    % (180 - r, r, r, 2 * r, c["accent"]) for r in (24, 44))
    return ('<rect width="%d" height="%d" fill="%s"/>' % (COVER, COVER, c["surface"])
            + note + waves)


def draw_pictures(theme):
    c = colours(theme)
    out = os.path.join(ROOT, "quarn", "theme%d" % theme, "mode")
    os.makedirs(out, exist_ok=True)
    render(COVER, COVER, cover_art(c), os.path.join(out, "airplay_cover.png"))


def airplay_page(c):
    # The cover fills the width under the status bar; the texts share the band below it; the
    # waiting text sits over the cover's lower part until the sender's first metadata.
    below = COVER
    group = ("viewgroup", {"children": [
        mode.image("airplay_iv_cover", ["mode\\airplay_cover.png"], 0, 0, COVER, COVER),
        mode.text("airplay_tv_wait", 16, COVER - 56, W - 32, 32, 16, c["text"], "airplay_wait"),
        mode.text("airplay_tv_title", 16, below + 2, W - 32, 30, 19, c["text"]),
        mode.text("airplay_tv_album", 16, below + 32, W - 32, 24, 15, c["text_secondary"]),
        mode.text("airplay_tv_artist", 16, below + 56, W - 32, 24, 15, c["text_secondary"]),
    ], "name": "airplay_vg", "x": 0, "y": 0, "w": W, "h": H - TOP,
        "color": hexcolour(c["background"]), "viewgroup": True})
    back = mode.image("airplay_iv_back", ["settings\\back.png"], 12, 12, 24, 24)
    return mode.page("vg_airplay_orlo", [group, back], c)


def write_layouts(theme):
    c = colours(theme)
    folder = os.path.join(ROOT, "layout", "theme%d" % theme)
    write(os.path.join(folder, "orlo_airplay.view"), layout_text(airplay_page(c)))
    if theme != 1:
        return
    write(os.path.join(folder, "dialog", "airplay_exit.dlg"),
          layout_text(mode.question("airplay_exit", "airplay_exit", "airplay_exit_tv_yes",
                                    "airplay_exit_tv_no", "airplay_exit_yes",
                                    "airplay_exit_no", c)))


def main():
    check()
    for theme in THEMES:
        draw_pictures(theme)
    for theme in (1, 2):
        write_layouts(theme)
    write_texts(TEXTS)
    return 0


if __name__ == "__main__":
    sys.exit(main())
