#!/usr/bin/env python3
"""Writes the ".listview" layouts of the library, folder and menu lists into theme1's
"listview" folder (the other themes fall back to it).

Each file holds the list's view group (named like the list: its rect, its scene-view rect below
the bars, scroll bounds and z-order) and, inside it, the row template "vg_listview_item_<short>",
a hidden group that leaves the layout with the list: its "h" / "part" is the row height. The
template's views carry the role fragments the row binder looks for (tv_title, tv_artist,
tv_count, tv_duration, tv_index, iv_cover, iv_playing, iv_enter, iv_select, iv_line); their
pictures come with the rows.

    data/res-src/listview/make_listview_layouts.py [DATA_DIR]
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from palette import colours  # noqa: E402

W = 360
ROW_H = 64          # 8 px rhythm, well above the 44 px touch target
STATUS_H = 32       # the status bar
LABEL_H = 40        # the category label bar over the tab lists
TITLE_H = 56        # the list-page title bar over drill-down lists

# Tab lists sit under the status and label bars; drill-down lists under the status bar and a
# title bar; menus (category, song lists, formats) like the tabs.
TABS = ["all", "main_explorer", "album", "artist", "genre", "main_category", "main_songlist",
        "main_format", "collect", "history", "recent_add", "cur_songlist", "online_home_t",
        "online_home_q"]
DRILL = ["explorer", "albums_of_an_artist", "songs_of_an_album_and_an_artist",
         "songs_of_an_album", "songs_of_a_genre", "check_an_album", "songs_of_artist_all",
         "albums_of_a_genre", "songs_of_an_album_and_a_genre", "songs_of_format"]
# Lists whose rows show a cover and two lines; the others show one line and an arrow.
COVERED = {"all", "album", "artist", "collect", "history", "recent_add", "cur_songlist",
           "albums_of_an_artist", "songs_of_an_album_and_an_artist", "songs_of_an_album",
           "songs_of_a_genre", "check_an_album", "songs_of_artist_all", "albums_of_a_genre",
           "songs_of_an_album_and_a_genre", "songs_of_format"}


def element(kind, fields, children=(), indent="  "):
    inner = indent + "  "
    lines = ['%s"%s": {' % (indent, kind)]
    for child in children:
        lines.append(child + ",")
    for key, value in fields:
        text = ('"%s"' % value.replace("\\", "\\\\") if isinstance(value, str)
                else str(value))
        lines.append('%s"%s": %s,' % (inner, key, text))
    lines.append('%s"%s": true' % (inner, kind))
    lines.append("%s}" % indent)
    return "\n".join(lines)


def text(name, x, y, w, h, size, colour, kind="left", indent="      "):
    return element("textview", [("name", name), ("type", kind),
                                ("color", "0x" + colour.lstrip("#")), ("x", x), ("y", y),
                                ("w", w), ("h", h), ("size", size)], indent=indent)


def image(name, x, y, w, h, indent="      "):
    return element("imageview", [("name", name), ("x", x), ("y", y), ("w", w), ("h", h)],
                   indent=indent)


def row_views(short, c):
    p = "listview_%s_" % short
    views = [image(p + "iv_select", 16, 20, 24, 24)]
    if short in COVERED:
        views += [image(p + "iv_cover", 16, 8, 48, 48),
                  text(p + "tv_title", 76, 10, 200, 24, 16, c["text"]),
                  text(p + "tv_artist", 76, 36, 200, 18, 13, c["text_secondary"]),
                  text(p + "tv_duration", 280, 10, 64, 24, 13, c["text_secondary"], "right"),
                  image(p + "iv_playing", 320, 36, 24, 18)]
    else:
        views += [image(p + "iv_cover", 16, 16, 32, 32),
                  text(p + "tv_title", 60, 20, 220, 24, 16, c["text"]),
                  text(p + "tv_count", 264, 20, 56, 24, 13, c["text_secondary"], "right"),
                  image(p + "iv_enter", 324, 20, 24, 24)]
    views.append(image(p + "iv_line", 16, ROW_H - 1, W - 32, 1))
    return views


def layout(name, c):
    top = STATUS_H + (LABEL_H if name in TABS else TITLE_H)
    height = 480 - top
    template = element("viewgroup", [
        ("name", "vg_listview_item_" + name), ("x", 0), ("y", 0), ("w", W), ("h", ROW_H),
        ("part", 1), ("visible", "hide")], row_views(name, c), indent="    ")
    root = element("viewgroup", [
        ("name", "vg_listview_" + name), ("x", 0), ("y", 0), ("w", W), ("h", height),
        ("wmtview_x", 0), ("wmtview_y", top), ("wmtview_w", W), ("wmtview_h", height),
        # Rows scroll (and may be pulled a third of the view past either end); a page of its
        # own swipes back to the right across the screen.
        ("flag", "v_scroll"),
        ("scroll_min_x", 0), ("scroll_max_x", 0 if name in TABS else W),
        ("scroll_min_y", -(height // 3)), ("scroll_max_y", 0),
        ("zorder", 10), ("color", "0x" + c["background"].lstrip("#"))], [template])
    return "{\n" + root + ',\n  "add_layout": true\n}\n'


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..")
    folder = os.path.join(data, "res", "MIREL", "layout", "theme1", "listview")
    os.makedirs(folder, exist_ok=True)
    c = colours(1)
    for name in TABS + DRILL:
        with open(os.path.join(folder, "vg_listview_%s.listview" % name), "w",
                  encoding="utf-8") as f:
            f.write(layout(name, c))


if __name__ == "__main__":
    main()
