#!/usr/bin/env python3
"""Writes what the streaming lists show:

  res/MIREL/quarn/theme<n>/listview/  stream_shade.png (the shade over a cover),
                                       stream_level1..3.png (quality badges: one, two, three
                                       rising bars, no words), stream_mqa.png (the MQA sign: a
                                       filled diamond with a wave)
  res/MIREL/layout/theme1/listview/    vg_listview_tidal_item, vg_listview_qobuz_item (row
                                       template with every view of the track, entry and picker
                                       rows; the "##60" picker copies come from loading the
                                       same file with that suffix) and the four entry pages
                                       vg_listview_{tidal,qobuz}_{home,collect}
  res/MIREL/str/<language>/            the keys of "tidal_home.ini", "tidal_collect.ini" and
                                       "no_result" of "search.ini"

Menu dots, enter chevron, playing mark, spinner and divider are the rows' common pictures
(make_row_icons.py). Colours come from ../palette.py.

    data/res-src/listview/make_streaming_lists.py [DATA_DIR]
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, ".."))
from palette import colours  # noqa: E402
from texts_file import put_texts  # noqa: E402
from svg_render import render  # noqa: E402
import make_listview_layouts as lv  # noqa: E402
from make_row_icons import draw_all  # noqa: E402

ROW_H = 64
STATUS_H = 32
TITLE_H = 56


def draw_icons(folder, c):
    def out(name):
        return os.path.join(folder, name)
    render(48, 48, '<rect x="0" y="0" width="48" height="48" rx="6" fill="#000000" '
           'opacity="0.18"/>', out("stream_shade.png"))
    for level in (1, 2, 3):
        bars = "".join('<rect x="%d" y="%d" width="4" height="%d" rx="1" fill="%s"%s/>'
                       % (3 + 7 * i, 13 - 4 * (i + 1), 4 * (i + 1), c["accent_text"],
                          "" if i < level else ' opacity="0.25"') for i in range(3))
        render(26, 14, bars, out("stream_level%d.png" % level))
    sign = ('<path d="M13 1l6 6-6 6-6-6z" fill="%s"/>'
            '<path d="M9.5 7.5q1.75-2 3.5 0t3.5 0" fill="none" stroke="%s" stroke-width="1.3" '
            'stroke-linecap="round"/>' % (c["accent_text"], c["background"]))
    render(26, 14, sign, out("stream_mqa.png"))


def item_views(stem, c):
    p = "listview_%s_" % stem
    img = lv.image
    return [
        img(p + "iv_cover", 16, 8, 48, 48, ["cover48_default", "cover48_playlist"]),
        img(p + "iv_shade_cover", 16, 8, 48, 48, ["stream_shade"]),
        lv.text(p + "tv_title", 76, 10, 196, 24, 16, c["text"]),
        lv.text(p + "tv_artist", 76, 36, 196, 18, 13, c["text_secondary"]),
        img(p + "iv_level", 284, 38, 26, 14, ["stream_level1", "stream_level2", "stream_level3"]),
        img(p + "iv_aac", 284, 38, 26, 14, ["stream_mqa"]),
        img(p + "iv_playing", 284, 12, 24, 18, ["playing", "paused"]),
        img(p + "iv_menu", 320, 20, 24, 24, ["menu"]),
        img(p + "iv_enter", 320, 20, 24, 24, ["enter"]),
        img(p + "iv_loading", 320, 20, 24, 24, ["spinner%d" % i for i in range(8)]),
        img(p + "iv_line", 16, ROW_H - 1, 328, 1, ["line"]),
    ]


def page_views(stem, c):
    p = "listview_%s_" % stem
    return [lv.image(p + "iv_cover", 16, 16, 32, 32, ["cover32_folder"]),
            lv.text(p + "tv_title", 60, 20, 220, 24, 16, c["text"]),
            lv.image(p + "iv_menu", 320, 20, 24, 24, ["enter"]),
            lv.image(p + "iv_playing", 288, 23, 24, 18, ["playing", "paused"]),
            lv.image(p + "iv_line", 16, ROW_H - 1, 328, 1, ["line"])]


# The entry pages are tabs of the services' label bars: lists of the main pane, which the tab
# bar's tabs and sideways swipes slide left to now playing and right to the side menu. The item
# lists are pages of their own.
PANE = {"tidal_home", "tidal_collect", "qobuz_home", "qobuz_collect"}


def layout(stem, views, c):
    pane = stem in PANE
    # A tab list sits under the status bar, the module tab bar and its label bar; a page of its
    # own under the status bar and its title bar.
    top = lv.STATUS_H + lv.MODULE_H + lv.LABEL_H if pane else STATUS_H + TITLE_H
    height = 480 - top
    template = lv.element("viewgroup", [
        ("name", "vg_listview_item_" + stem), ("x", 0), ("y", 0), ("w", lv.W), ("h", ROW_H),
        ("part", 1), ("visible", "hide")], views, indent="    ")
    root = lv.element("viewgroup", [
        ("name", "vg_listview_" + stem), ("x", 0), ("y", 0), ("w", lv.W), ("h", height),
        ("wmtview_x", 0), ("wmtview_y", top), ("wmtview_w", lv.W), ("wmtview_h", height),
        # Rows scroll and may be pulled down a third of the view (a pull past four fifths of
        # that refreshes a streaming list); a page of its own swipes right to go back, a list
        # of the main pane has the main pane's range.
        ("flag", "v_scroll"), ("scroll_min_x", -lv.W if pane else 0),
        ("scroll_max_x", lv.SIDE_MENU_W if pane else lv.W),
        ("scroll_min_y", -(height // 3)), ("scroll_max_y", 0),
        ("zorder", 10), ("color", "0x" + c["background"].lstrip("#"))], [template])
    return "{\n" + root + ',\n  "add_layout": true\n}\n'


TEXTS = {
    "tidal_home.ini": {
        "english": [("tracks", "Tracks"), ("albums", "Albums"), ("playlist", "Playlists"),
                    ("exit", "Log out")],
        "simplified_chinese": [("tracks", "单曲"), ("albums", "专辑"), ("playlist", "歌单"),
                               ("exit", "退出登录")],
    },
    "tidal_collect.ini": {
        "english": [("album", "Albums"), ("artist", "Artists"), ("track", "Tracks"),
                    ("playlist", "Playlists")],
        "simplified_chinese": [("album", "专辑"), ("artist", "艺术家"), ("track", "单曲"),
                               ("playlist", "歌单")],
    },
    "search.ini": {
        "english": [("no_result", "No results")],
        "simplified_chinese": [("no_result", "没有搜索结果")],
    },
}


def write_texts(data):
    """Adds the keys this script owns, keeping every other line as it stands."""
    for file, languages in TEXTS.items():
        for language, rows in languages.items():
            path = os.path.join(data, "res", "MIREL", "str", language, file + ".txt")
            put_texts(path, list(rows))


def main():
    data = draw_all(draw_icons, sys.argv)
    c = colours(1)
    lv.FOCUS = c["accent_text"]
    folder = os.path.join(data, "res", "MIREL", "layout", "theme1", "listview")
    os.makedirs(folder, exist_ok=True)
    lists = {stem: item_views(stem, c) for stem in ("tidal_item", "qobuz_item")}
    lists.update({stem: page_views(stem, c) for stem in
                  ("tidal_home", "tidal_collect", "qobuz_home", "qobuz_collect")})
    for stem, views in lists.items():
        with open(os.path.join(folder, "vg_listview_%s.listview" % stem), "w",
                  encoding="utf-8") as f:
            f.write(layout(stem, views, c))
    write_texts(data)


if __name__ == "__main__":
    main()
