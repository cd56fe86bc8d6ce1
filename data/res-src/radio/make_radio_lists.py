#!/usr/bin/env python3
"""Writes the internet radio lists' layout "vg_listview_radio_item.listview" into theme1's
"listview" folder (every instance "##n" reads the same file: the layout adds the suffix to each
name), draws the radio row's default cover into each theme's "listview" folder and a logo for
each station of "z:\\radio.txt" into each theme's "radio\\center" folder (JPEG, as the rows load
them by station name).

The row: the cover (a logo or the default radio picture), the station or region name, the
playing mark and the loading frames on the right, then the menu dots (or the region arrow) and
the separator; the marks, frames, dots, arrow and line are the list pictures of
make_row_icons.py. A logo is a plate in a colour of its own with a small mast and waves: the
stations are invented, so are their logos.

SVG rendered with rsvg-convert (librsvg2-bin), logos turned into JPEG with ImageMagick.

    data/res-src/radio/make_radio_lists.py [DATA_DIR]
"""
import colorsys
import hashlib
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "listview"))
from palette import THEMES, check, colours  # noqa: E402
from svg_render import render  # noqa: E402
import make_listview_layouts as lv  # noqa: E402

W, ROW_H, COVER = lv.W, lv.ROW_H, 48
MODULE_BAR_H = 48
# Under the status bar, the module tab bar and the radio label bar: these lists do not slide the
# bars away, so their first row must stand below them.
TOP = lv.STATUS_H + MODULE_BAR_H + lv.LABEL_H


def row_views(c):
    p = "listview_radio_item_"
    return [
        lv.image(p + "iv_cover", 16, 8, COVER, COVER, ["radio_cover"]),
        lv.text(p + "tv_title", 76, 20, 196, 24, 16, c["text"]),
        lv.image(p + "iv_playing", 284, 23, 24, 18, ["playing", "paused"]),
        lv.image(p + "iv_loading", 284, 20, 24, 24, ["spinner%d" % i for i in range(8)]),
        lv.image(p + "iv_menu", 320, 20, 24, 24, ["menu", "enter"]),
        lv.image(p + "iv_line", 16, ROW_H - 1, W - 32, 1, ["line"]),
    ]


def layout(c):
    height = 480 - TOP
    template = lv.element("viewgroup", [
        ("name", "vg_listview_item_radio_item"), ("x", 0), ("y", 0), ("w", W), ("h", ROW_H),
        ("part", 1), ("visible", "hide")], row_views(c), indent="    ")
    root = lv.element("viewgroup", [
        ("name", "vg_listview_radio_item"), ("x", 0), ("y", 0), ("w", W), ("h", height),
        ("wmtview_x", 0), ("wmtview_y", TOP), ("wmtview_w", W), ("wmtview_h", height),
        # The tab lists slide the main pane like the library's tab lists: left to now playing,
        # right to the side menu. A region's stations and the own stations opened from the song
        # lists are pages of their own: the list framework gives them the back swipe instead.
        ("flag", "v_scroll"), ("scroll_min_x", -W), ("scroll_max_x", lv.SIDE_MENU_W),
        ("scroll_min_y", -(height // 3)), ("scroll_max_y", 0),
        ("zorder", 10), ("color", "0x" + c["background"].lstrip("#"))], [template])
    return "{\n" + root + ',\n  "add_layout": true\n}\n'


# A mast with two waves each side, on a 24 px grid.
MAST = ('<path d="M12 11v9M9 20h6"/><circle cx="12" cy="9.5" r="1.5"/>'
        '<path d="M8.5 6a5 5 0 0 0 0 7M15.5 6a5 5 0 0 1 0 7"/>'
        '<path d="M6 3.5a8.5 8.5 0 0 0 0 12M18 3.5a8.5 8.5 0 0 1 0 12"/>')


def stroked(colour, body=MAST, width=2):
    return ('<g fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" '
            'stroke-linejoin="round">%s</g>' % (colour, width, body))


def default_cover(c):
    return ('<rect x="0" y="0" width="48" height="48" rx="6" fill="%s"/>'
            '<g transform="translate(12 12)">%s</g>' % (c["surface"], stroked(c["text_secondary"])))


def station_colour(name):
    """A calm colour of the station's own, the same in every theme."""
    hue = int(hashlib.md5(name.encode("utf-8")).hexdigest()[:4], 16) / 65535.0
    r, g, b = colorsys.hls_to_rgb(hue, 0.36, 0.45)
    return "#%02X%02X%02X" % (int(r * 255), int(g * 255), int(b * 255))


def logo(name, c):
    return ('<rect x="0" y="0" width="48" height="48" fill="%s"/>'
            '<rect x="0" y="0" width="48" height="48" rx="6" fill="%s"/>'
            '<g transform="translate(8 8) scale(1.3333)">%s</g>'
            % (c["background"], station_colour(name), stroked("#FFFFFF", width=1.6)))


def stations(data):
    names = []
    with open(os.path.join(data, "res", "MIREL", "radio.txt"), encoding="utf-8-sig") as f:
        for line in f:
            fields = line.strip().split(",")
            if len(fields) >= 3 and fields[1] and fields[1] not in names:
                names.append(fields[1])
    return names


def render_jpeg(body, target):
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "logo.png")
        render(COVER, COVER, body, png)
        subprocess.run(["convert", png, "-strip", "-quality", "90", target], check=True)


def main():
    check()
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..")
    folder = os.path.join(data, "res", "MIREL", "layout", "theme1", "listview")
    os.makedirs(folder, exist_ok=True)
    c = colours(1)
    lv.FOCUS = c["accent_text"]
    with open(os.path.join(folder, "vg_listview_radio_item.listview"), "w", encoding="utf-8") as f:
        f.write(layout(c))
    names = stations(data)
    for theme in THEMES:
        c = colours(theme)
        base = os.path.join(data, "res", "MIREL", "quarn", "theme%d" % theme)
        render(COVER, COVER, default_cover(c), os.path.join(base, "listview", "radio_cover.png"))
        logos = os.path.join(base, "radio", "center")
        os.makedirs(logos, exist_ok=True)
        for name in names:
            render_jpeg(logo(name, c), os.path.join(logos, name + ".jpg"))


if __name__ == "__main__":
    main()
