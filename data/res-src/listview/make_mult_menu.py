#!/usr/bin/env python3
"""Writes the multi-select bar's layouts into theme1's layout folder (the other themes fall back
to it): "orlo_listview_mult_menu.view" and the recordings list's "orlo_listview_record_mult_menu.view".

The bar lies along the bottom of the screen over the list: four equal buttons (select all or
none, add to a playlist, delete, cancel), each a view group around a 24 px line icon. The
select-all icon is the selection box; its focus picture, the checked box, shows that every row
is selected, and the number right of it how many songs are ticked. Recordings are not added to
playlists: their bar hides that button.

    data/res-src/listview/make_mult_menu.py [DATA_DIR]
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, HERE)
from palette import colours  # noqa: E402
from make_listview_layouts import element  # noqa: E402

W = 360
BAR_H = 64
ICON = 24
COUNT_H = 20
COUNT_SIZE = 13
BUTTONS = [("select_all", "module_label\\select.png", "module_label\\select_f.png"),
           ("list", "icons\\playlist_add.png", None),
           ("del", "icons\\trash.png", None),
           ("cancel", "icons\\close.png", None)]


def button(key, picture, focus, x, w, hidden, c):
    icon_fields = [("name", "listview_mult_menu_iv_" + key), ("x", (w - ICON) // 2),
                   ("y", (BAR_H - ICON) // 2), ("w", ICON), ("h", ICON), ("img_path", picture)]
    if focus:
        icon_fields.append(("img_focus_path", focus))
    children = [element("imageview", icon_fields, indent="      ")]
    if key == "select_all":
        # The count of ticked songs, right of the box, in the bar's own text colour.
        x0 = (w + ICON) // 2 + 2
        children.append(element("textview", [
            ("name", "listview_mult_menu_tv_count"), ("type", "left"),
            ("color", "0x" + c["text"].lstrip("#")), ("x", x0), ("y", (BAR_H - COUNT_H) // 2),
            ("w", w - x0), ("h", COUNT_H), ("size", COUNT_SIZE)], indent="      "))
    fields = [("name", "listview_mult_menu_vg_" + key), ("x", x), ("y", 0), ("w", w),
              ("h", BAR_H), ("color", "0x" + c["surface"].lstrip("#"))]
    if hidden:
        fields.append(("visible", "hide"))
    return element("viewgroup", fields, children, indent="    ")


def layout(c, recordings):
    w = W // len(BUTTONS)
    buttons = [button(key, picture, focus, i * w, w, recordings and key == "list", c)
               for i, (key, picture, focus) in enumerate(BUTTONS)]
    line = element("viewgroup", [("name", "listview_mult_menu_vg_line"), ("x", 0), ("y", 0),
                                 ("w", W), ("h", 1), ("color", "0x" + c["line"].lstrip("#"))],
                   indent="    ")
    root = element("viewgroup", [
        ("name", "listview_mult_menu_orlo"), ("type", "wmt_view"),
        ("wmtview_x", 0), ("wmtview_y", 480 - BAR_H), ("wmtview_w", W), ("wmtview_h", BAR_H),
        ("x", 0), ("y", 0), ("w", W), ("h", BAR_H), ("zorder", 11),
        ("color", "0x" + c["surface"].lstrip("#"))], buttons + [line])
    return "{\n" + root + ',\n  "add_layout": true\n}\n'


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..")
    folder = os.path.join(data, "res", "MIREL", "layout", "theme1")
    c = colours(1)
    for name, recordings in (("orlo_listview_mult_menu.view", False),
                             ("orlo_listview_record_mult_menu.view", True)):
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(layout(c, recordings))


if __name__ == "__main__":
    main()
