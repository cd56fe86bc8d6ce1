#!/usr/bin/env python3
"""Writes the pull menus' layouts into theme1's layout folder (the other themes fall back to it).

"orlo_pull_down_menu.view": a 360 x 300 panel whose own status bar covers its top 32 rows, ten
toggles in two rows of five, each a round plate, its icon (off / on pictures, greyed twin for
gain and line out) and its label from "pull_menu.ini". The panel rests pushed up by its height
(scroll_min_y -300) and stands open at y 0 (scroll_max_y).

"orlo_pull_up_menu.view": a 360 x 380 panel that rests below the screen (scroll_max_y 480) and
stands open at y 100 (scroll_min_y): the current track's title and artist (or the placeholder)
over the previous, play/pause and next buttons; the brightness and volume bars on the left; nine
quick buttons with their labels in three rows on the right.

    data/res-src/pull_menu/make_pull_menu_layout.py [DATA_DIR]
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from palette import colours  # noqa: E402

W, H = 360, 300
TOGGLES = ["wifi", "bt", "dlna", "airplay", "gain", "replaygain", "spdif", "output", "usb",
           "sleep"]
SHADED = ("gain", "output")
COLUMN = 72
ROWS = (52, 172)


def element(kind, fields, indent="    "):
    lines = ['%s"%s": {' % (indent, kind)]
    for key, value in fields:
        text = ('"%s"' % value.replace("\\", "\\\\") if isinstance(value, str)
                else str(value))
        lines.append('%s  "%s": %s,' % (indent, key, text))
    lines.append('%s  "%s": true' % (indent, kind))
    lines.append("%s}," % indent)
    return "\n".join(lines)


def write(data, name, root, parts):
    body = "\n".join(parts)
    root_text = element("viewgroup", root, "  ")
    root_text = root_text.replace('  "viewgroup": {\n', '  "viewgroup": {\n' + body + "\n", 1)
    text = "{\n" + root_text.rstrip(",") + ',\n  "add_layout": true\n}\n'
    path = os.path.join(data, "res", "MIREL", "layout", "theme1", name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


UP_W, UP_H, UP_OPEN = 360, 380, 100
UP_GRID = [["bt", "wifi", "airplay"], ["dlna", "gain", "replaygain"],
           ["output", "usb", "sleep"]]


def pull_up(data, c):
    parts = []
    image = lambda name, pictures, x, y, w, h: parts.append(element("imageview", (
        [("name", name)] + [("img_path", "pull_menu\\%s.png" % p) for p in pictures] +
        [("x", x), ("y", y), ("w", w), ("h", h)])))

    def text(name, x, y, w, h, size, colour, key=None):
        fields = [("name", name)]
        if key:
            fields += [("ini", "pull_menu.ini"), ("text", key)]
        fields += [("type", "center"), ("color", "0x" + colour.lstrip("#")),
                   ("x", x), ("y", y), ("w", w), ("h", h), ("size", size)]
        parts.append(element("textview", fields))

    image("pull_up_menu_iv_handle", ["handle"], 160, 8, 40, 4)
    text("pull_up_menu_tv_music", 24, 30, 312, 24, 16, c["text_secondary"], "pull_menu_no_music")
    text("pull_up_menu_tv_title", 24, 22, 312, 26, 18, c["text"])
    text("pull_up_menu_tv_artist", 24, 50, 312, 20, 13, c["text_secondary"])
    image("pull_up_menu_iv_prev", ["prev", "prev_on"], 92, 80, 48, 48)
    image("pull_up_menu_iv_play", ["play", "pause"], 156, 80, 48, 48)
    image("pull_up_menu_iv_next", ["next", "next_on"], 220, 80, 48, 48)
    for n, (name, sign) in enumerate((("brightness", "sun"), ("vol", "speaker"))):
        x = 24 + 52 * n
        parts.append(element("progress_bar", [
            ("name", "pull_up_menu_pb_" + name), ("img_path", "pull_menu\\bar_track.png"),
            ("img_path", "pull_menu\\bar_knob.png"),
            ("img_focus_path", "pull_menu\\bar_fill.png"), ("style", "vertical"),
            ("x", x), ("y", 148), ("w", 40), ("h", 196)]))
        image("pull_up_menu_iv_" + sign, [sign], x + 8, 350, 24, 24)
    for row, names in enumerate(UP_GRID):
        for column, name in enumerate(names):
            x = 124 + 76 * column
            y = 140 + 80 * row
            view = "pull_up_menu_iv_" + name
            if name == "usb":
                pictures = ["up_usb%d" % i for i in range(3)]
            elif name == "replaygain":
                pictures = ["up_replaygain_off", "up_replaygain_on", "up_replaygain_on"]
            else:
                pictures = ["up_%s_off" % name, "up_%s_on" % name]
            image(view, pictures, x + 10, y, 56, 56)
            if name in SHADED:
                image(view + "_shade", ["up_%s_shade" % name], x + 10, y, 56, 56)
            text("pull_up_menu_tv_" + name, x, y + 58, 76, 18, 13, c["text_secondary"],
                 "pull_menu_" + name)
    root = [("name", "vg_pull_up_menu_orlo"), ("type", "wmt_view"),
            ("color", "0x" + c["surface"].lstrip("#")),
            ("x", 0), ("y", 0), ("w", UP_W), ("h", UP_H),
            ("wmtview_x", 0), ("wmtview_y", 480), ("wmtview_w", UP_W), ("wmtview_h", UP_H),
            ("scroll_min_y", UP_OPEN), ("scroll_max_y", 480), ("zorder", 902)]
    write(data, "orlo_pull_up_menu.view", root, parts)


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(os.path.join(HERE, "..", ".."))
    c = colours(1)
    pull_up(data, c)
    parts = []
    for n, name in enumerate(TOGGLES):
        x = COLUMN * (n % 5) + 4
        y = ROWS[n // 5]
        view = "pull_down_menu_iv_" + name
        if name != "usb":
            parts.append(element("imageview", [
                ("name", view + "_bg"), ("img_path", "pull_menu\\bg_off.png"),
                ("img_path", "pull_menu\\bg_on.png"),
                ("x", x), ("y", y), ("w", 64), ("h", 64)]))
        else:
            parts.append(element("imageview", [
                ("name", view + "_plate"), ("img_path", "pull_menu\\bg_on.png"),
                ("x", x), ("y", y), ("w", 64), ("h", 64)]))
        pictures = ([("img_path", "pull_menu\\usb%d.png" % i) for i in range(3)]
                    if name == "usb" else
                    [("img_path", "pull_menu\\%s_off.png" % name),
                     ("img_path", "pull_menu\\%s_on.png" % name)])
        if name in SHADED:
            parts.append(element("imageview", [
                ("name", view + "_shade"), ("img_path", "pull_menu\\%s_shade.png" % name),
                ("img_path", "pull_menu\\%s_shade.png" % name),
                ("x", x + 8), ("y", y + 8), ("w", 48), ("h", 48)]))
        parts.append(element("imageview", [("name", view)] + pictures + [
            ("x", x + 8), ("y", y + 8), ("w", 48), ("h", 48)]))
        parts.append(element("textview", [
            ("name", "pull_down_menu_tv_" + name), ("ini", "pull_menu.ini"),
            ("text", "pull_menu_" + name), ("type", "center"),
            ("color", "0x" + c["text_secondary"].lstrip("#")),
            ("x", x - 4), ("y", y + 68), ("w", 72), ("h", 22), ("size", 13)]))
    background = "0x" + c["surface"].lstrip("#")
    root = [("name", "vg_pull_down_menu_orlo"), ("type", "wmt_view"), ("color", background),
            ("x", 0), ("y", 0), ("w", W), ("h", H),
            ("wmtview_x", 0), ("wmtview_y", -H), ("wmtview_w", W), ("wmtview_h", H),
            ("scroll_min_y", -H), ("scroll_max_y", 0), ("zorder", 900)]
    write(data, "orlo_pull_down_menu.view", root, parts)
    return 0


if __name__ == "__main__":
    sys.exit(main())
