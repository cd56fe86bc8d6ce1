#!/usr/bin/env python3
"""Writes the pull-down menu's layout "orlo_pull_down_menu.view" (theme1's layout folder): a
360 x 300 panel whose own status bar covers its top 32 rows, ten toggles in two rows of five,
each a round plate, its icon (off / on pictures, greyed twin for gain and line out) and its
label from "pull_menu.ini". The panel rests pushed up by its height (scroll_min_y -300) and
stands open at y 0 (scroll_max_y).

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


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(os.path.join(HERE, "..", ".."))
    c = colours(1)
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
    body = "\n".join(parts)
    root_text = element("viewgroup", root, "  ")
    root_text = root_text.replace('  "viewgroup": {\n', '  "viewgroup": {\n' + body + "\n", 1)
    text = "{\n" + root_text.rstrip(",") + ',\n  "add_layout": true\n}\n'
    path = os.path.join(data, "res", "MIREL", "layout", "theme1", "orlo_pull_down_menu.view")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
