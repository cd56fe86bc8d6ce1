#!/usr/bin/env python3
"""Writes the resources of the streaming search and the track information views:

  res/MIREL/layout/theme1/             orlo_tidal_search.view (field, cursor, search and cancel
                                       icons), orlo_tidal_search_label.view (the four result
                                       tabs with "color" and "focus_color"),
                                       orlo_tidal_track_info.view (title, length, artist, album)
  res/MIREL/layout/theme1/listview/    vg_listview_tidal_record (history rows: clock, text,
                                       menu dots, divider), vg_listview_tidal_play_info (loading
                                       frames, divider, one text)
  res/MIREL/quarn/theme<n>/tidal_search/  history.png (a clock face)
  res/MIREL/str/<language>/            the tab texts of "search.ini"

The search view sits under the label bar (y 120); the history list and the result tabs start
below it, and the history list lies beneath the result list and the keyboard. The search and
cancel icons are the shared icons, menu dots, spinner and divider the rows' common pictures.

    data/res-src/tidal_search/make_tidal_search.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from palette import THEMES, check, colours  # noqa: E402
from svg_render import render  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(HERE), "module_label"))
from make_module_label import hexcolour, layout_text, write_texts  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(HERE), "settings"))
from make_settings import write  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "res", "MIREL"))
W, H = 360, 480
SEARCH_Y, SEARCH_H = 120, 56
TABS_Y, TABS_H = SEARCH_Y + SEARCH_H, 40
ROW_H = 56
INFO_ROW_H = 48
PAD = 16

TEXTS = {
    "search.ini": {
        "search_tracks": ("Tracks", "单曲"),
        "search_albums": ("Albums", "专辑"),
        "search_artists": ("Artists", "艺术家"),
        "search_playlists": ("Playlists", "歌单"),
    },
}

HISTORY = ('<circle cx="12" cy="12" r="8.5" fill="none" stroke="%s" stroke-width="2"/>'
           '<path d="M12 7.5 V12 L15 14" fill="none" stroke="%s" stroke-width="2" '
           'stroke-linecap="round" stroke-linejoin="round"/>')


def draw_pictures(theme):
    c = colours(theme)
    out = os.path.join(ROOT, "quarn", "theme%d" % theme, "tidal_search")
    os.makedirs(out, exist_ok=True)
    ink = c["text_secondary"]
    render(24, 24, HISTORY % (ink, ink), os.path.join(out, "history.png"))


# ---- Layouts --------------------------------------------------------------------------------

def text(name, x, y, w, h, size, colour, key=None, ini="search.ini", kind="left", focus=None):
    node = {"name": name}
    if key:
        node.update({"ini": ini, "text": key})
    node.update({"type": kind, "color": hexcolour(colour)})
    if focus:
        node["focus_color"] = hexcolour(focus)
    node.update({"x": x, "y": y, "w": w, "h": h, "size": size, "textview": True})
    return ("textview", node)


def image(name, paths, x, y, w, h, hidden=False):
    node = {"name": name, "img_path": paths, "x": x, "y": y, "w": w, "h": h}
    if hidden:
        node["visible"] = "hide"
    node["imageview"] = True
    return ("imageview", node)


def group(name, x, y, w, h, colour, children=()):
    node = {"children": list(children), "name": name, "x": x, "y": y, "w": w, "h": h}
    if colour:
        node["color"] = hexcolour(colour)
    node["viewgroup"] = True
    return ("viewgroup", node)


def layer(name, y, h, z, colour, children):
    return {"children": children, "name": name, "type": "wmt_view", "wmtview_x": 0,
            "wmtview_y": y, "wmtview_w": W, "wmtview_h": h, "x": 0, "y": 0, "w": W, "h": h,
            "zorder": z, "color": hexcolour(colour), "viewgroup": True}


def search_view(c):
    field_w = W - 2 * PAD - 64
    # The cursor is the text view's sibling: the keyboard moves it in the field's coordinates.
    return layer("vg_tidal_search_orlo", SEARCH_Y, SEARCH_H, 450, c["background"], [
        group("tidal_search_vg_field", PAD, 8, field_w, 40, c["surface"]),
        text("tidal_search_tv_search", PAD + 12, 12, field_w - 24, 32, 16, c["text"]),
        image("tidal_search_iv_cursor", ["text_entry\\cursor.png"], PAD + 12, 16, 2, 24,
              hidden=True),
        image("tidal_search_iv_search", ["icons\\search.png"], W - PAD - 56, 16, 24, 24),
        image("tidal_search_iv_cancel", ["icons\\close.png"], W - PAD - 24, 16, 24, 24),
    ])


def result_tabs(c):
    tabs = [("tracks", "search_tracks"), ("album", "search_albums"),
            ("artist", "search_artists"), ("playlist", "search_playlists")]
    cell = W // len(tabs)
    children = []
    for i, (part, key) in enumerate(tabs):
        children.append(group("tidal_search_label_vg_" + part, i * cell, 0, cell, TABS_H, None, [
            text("tidal_search_label_tv_" + part, 0, 0, cell, TABS_H, 15, c["text_secondary"],
                 key, kind="center", focus=c["accent_text"])]))
    children.append(group("tidal_search_label_vg_line", 0, TABS_H - 1, W, 1, c["line"]))
    return layer("vg_tidal_search_label_orlo", TABS_Y, TABS_H, 460, c["background"], children)


def track_info(c):
    card_w, card_h = W - 2 * PAD, 208
    rows = [("title", 18, 22, c["text"]), ("duration", 15, 18, c["text_secondary"]),
            ("artist", 15, 18, c["text_secondary"]), ("album", 15, 18, c["text_secondary"])]
    views = []
    y = 24
    for part, size, h, colour in rows:
        views.append(text("lv_info_tv_%s_value" % part, PAD, y, card_w - 2 * PAD, h + 14, size,
                          colour))
        y += h + 22
    card = group("lv_info_vg_card", PAD, (H - card_h) // 2, card_w, card_h, c["surface"], views)
    return layer("lv_vg_tidal_track_info_orlo", 0, H, 110, c["shadow"], [card])


def list_layout(stem, row_h, height, top, z, c, views, pane=False):
    template = group("vg_listview_item_" + stem, 0, 0, W, row_h, None, views)
    template[1]["part"] = 1
    template[1]["visible"] = "hide"
    # Keys must come before "viewgroup": true, which the format reads as the end of a node.
    template[1]["viewgroup"] = template[1].pop("viewgroup")
    root = {"children": [template], "name": "vg_listview_" + stem, "x": 0, "y": 0, "w": W,
            "h": height, "wmtview_x": 0, "wmtview_y": top, "wmtview_w": W, "wmtview_h": height,
            # A list of the main pane slides left to now playing and right to the side menu
            # (whose rows end 40 px short of the right edge); a page of its own swipes back.
            "flag": "v_scroll", "scroll_min_x": -W if pane else 0,
            "scroll_max_x": W - 40 if pane else W, "scroll_min_y": -(height // 3), "scroll_max_y": 0, "zorder": z,
            "color": hexcolour(c["background"]), "viewgroup": True}
    return layout_text(root)


def history_list(c):
    p = "listview_tidal_record_"
    top = SEARCH_Y + SEARCH_H
    # Beneath the result list (z 10) and the keyboard: the results replace it on screen. It is
    # the search tab's list, under the tab bar: the main pane's range.
    return list_layout("tidal_record", ROW_H, H - top, top, 5, c, pane=True, views=[
        image(p + "iv_head", ["tidal_search\\history.png"], PAD, 16, 24, 24),
        text(p + "tv_title", PAD + 36, 18, W - 2 * PAD - 76, 24, 16, c["text"],
             focus=c["accent_text"]),
        image(p + "iv_menu", ["listview\\close.png"], W - PAD - 24, 16, 24, 24),
        image(p + "iv_line", ["listview\\line.png"], PAD, ROW_H - 1, W - 2 * PAD, 1),
    ])


def play_info_list(c):
    p = "listview_tidal_play_info_"
    top = 88
    return list_layout("tidal_play_info", INFO_ROW_H, H - top, top, 10, c, [
        image(p + "iv_loading", ["listview\\spinner%d.png" % i for i in range(8)],
              (W - 24) // 2, 8, 24, 24),
        image(p + "iv_line", ["listview\\line.png"], PAD, 0, W - 2 * PAD, 1),
        text(p + "tv_title", PAD, 4, W - 2 * PAD, INFO_ROW_H - 8, 15, c["text"],
             focus=c["accent_text"]),
    ])


def write_layouts():
    c = colours(1)
    folder = os.path.join(ROOT, "layout", "theme1")
    views = {
        "orlo_tidal_search.view": layout_text(search_view(c)),
        "orlo_tidal_search_label.view": layout_text(result_tabs(c)),
        "orlo_tidal_track_info.view": layout_text(track_info(c)),
        os.path.join("listview", "vg_listview_tidal_record.listview"): history_list(c),
        os.path.join("listview", "vg_listview_tidal_play_info.listview"): play_info_list(c),
    }
    for name, body in views.items():
        write(os.path.join(folder, name), body)


def main():
    check()
    for theme in THEMES:
        draw_pictures(theme)
    write_layouts()
    write_texts(TEXTS)
    return 0


if __name__ == "__main__":
    sys.exit(main())
