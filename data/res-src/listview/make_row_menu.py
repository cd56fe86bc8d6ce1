#!/usr/bin/env python3
"""Writes the row menu: its layout "vg_listview_menu.listview" (theme1's "listview" folder),
its entry icons for the six themes, and its English and simplified Chinese texts
("listview_menu.ini").

The menu is a panel of four 56 px rows over the bottom of the screen: row 0 repeats the tapped
row's title, rows 1 to 3 are the actions. The entry icon view holds three pictures, in the order
the row binder picks them: add (0), remove (1), information or save (2).

    data/res-src/listview/make_row_menu.py [DATA_DIR]
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, ".."))
import make_listview_layouts as layouts  # noqa: E402
from make_row_icons import draw_all, stroke  # noqa: E402
from palette import colours  # noqa: E402
from texts_file import put_texts  # noqa: E402
from svg_render import render  # noqa: E402

W = 360
ROW_H = 56
ROWS = 4
ICONS = ["menu_add", "menu_remove", "menu_info"]

# key -> (English, simplified Chinese)
TEXTS = {
    "add_to_my_collection": ("Add to favourites", "添加到收藏"),
    "add_to_playlist": ("Add to playlist", "添加到歌单"),
    "show_track_info": ("Track information", "曲目信息"),
    "rm_list": ("Delete playlist", "删除歌单"),
    "rm_folder": ("Delete folder", "删除文件夹"),
    "remove_from_my_collection": ("Remove from favourites", "取消收藏"),
    "rm": ("Remove", "移除"),
    "rm_file": ("Delete file", "删除文件"),
    "remove_from_playlist": ("Remove from this list", "从列表中移除"),
    "add_list": ("Add to playlist", "添加到歌单"),
    "delete": ("Delete", "删除"),
    "song_info": ("Song information", "歌曲信息"),
}


def draw_icons(folder, c):
    ink = c["text"]
    bodies = {
        "menu_add": '<path d="M12 5v14M5 12h14" %s/>' % stroke(ink),
        "menu_remove": ('<path d="M5 7h14M10 7V5h4v2M7 7l1 12h8l1-12M10.5 10.5v5M13.5 10.5v5" %s/>'
                        % stroke(ink)),
        "menu_info": ('<circle cx="12" cy="12" r="8.5" %s/><path d="M12 11v5.5" %s/>'
                      '<circle cx="12" cy="7.8" r="1.2" fill="%s"/>' % (stroke(ink), stroke(ink), ink)),
    }
    for name in ICONS:
        render(24, 24, bodies[name], os.path.join(folder, name + ".png"))


def layout(c):
    height = ROW_H * ROWS
    views = [layouts.image("listview_menu_iv_icon", 16, 16, 24, 24, ICONS),
             layouts.text("listview_menu_tv_title", 56, 16, W - 72, 24, 16, c["text"]),
             layouts.image("listview_menu_iv_line", 16, ROW_H - 1, W - 32, 1, ["line"])]
    template = layouts.element("viewgroup", [
        ("name", "vg_listview_item_menu"), ("x", 0), ("y", 0), ("w", W), ("h", ROW_H),
        ("part", 1), ("visible", "hide")], views, indent="    ")
    root = layouts.element("viewgroup", [
        ("name", "vg_listview_menu"), ("x", 0), ("y", 0), ("w", W), ("h", height),
        ("wmtview_x", 0), ("wmtview_y", 480 - height), ("wmtview_w", W), ("wmtview_h", height),
        ("flag", "v_scroll"), ("scroll_min_x", 0), ("scroll_max_x", 0),
        ("scroll_min_y", 0), ("scroll_max_y", 0),
        # Over the lists, their bars and the now-playing plane; under the pull menus.
        ("zorder", 200), ("color", "0x" + c["surface"].lstrip("#"))], [template])
    return "{\n" + root + ',\n  "add_layout": true\n}\n'


def write_texts(data):
    for index, language in enumerate(["english", "simplified_chinese"]):
        path = os.path.join(data, "res", "MIREL", "str", language, "listview_menu.ini.txt")
        put_texts(path, [(k, TEXTS[k][index]) for k in TEXTS])


def main():
    data = draw_all(draw_icons, sys.argv)
    c = colours(1)
    layouts.FOCUS = c["accent_text"]
    folder = os.path.join(data, "res", "MIREL", "layout", "theme1", "listview")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "vg_listview_menu.listview"), "w", encoding="utf-8") as f:
        f.write(layout(c))
    write_texts(data)


if __name__ == "__main__":
    main()
