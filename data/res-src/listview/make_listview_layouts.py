#!/usr/bin/env python3
"""Writes the ".listview" layouts of the library, folder and menu lists into theme1's
"listview" folder (the other themes fall back to it).

Each file holds the list's view group (named like the list: its rect, its scene-view rect below
the bars, scroll bounds and z-order) and, inside it, the row template "vg_listview_item_<short>",
a hidden group that leaves the layout with the list: its "h" / "part" is the row height. The
template's views carry the role fragments the row binder looks for (tv_title, tv_artist,
tv_count, tv_duration, iv_cover, iv_playing, iv_enter, iv_select, iv_level, iv_dsd, iv_aac,
iv_loading, iv_line); their pictures are the theme's "listview\" pictures drawn by
make_row_icons.py. Texts of the row the player plays take the accent ("focus_color").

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
MODULE_H = 48       # the module tab bar under it
LABEL_H = 40        # the category label bar over the tab lists
TITLE_H = 56        # the list-page title bar over drill-down lists
SIDE_MENU_W = W - 40  # the settings side menu's rows

# Tab lists sit under the status bar, the module tab bar and a label bar; the menus (category,
# song lists) under the module tab bar alone; drill-down lists under the status bar and
# a title bar.
TABS = ["all", "main_explorer", "album", "artist", "genre", "main_format", "collect", "history",
        "recent_add", "online_home_t", "online_home_q"]
MENUS = ["main_category", "main_songlist"]
DRILL = ["cur_songlist", "explorer", "albums_of_an_artist", "songs_of_an_album_and_an_artist",
         "songs_of_an_album", "songs_of_a_genre", "check_an_album", "songs_of_artist_all",
         "albums_of_a_genre", "songs_of_an_album_and_a_genre", "songs_of_format", "language", "eula",
         "sys_set_language"]
# Lists whose rows show a cover and two lines; the others show one line and an arrow.
COVERED = {"all", "album", "artist", "collect", "history", "recent_add", "cur_songlist",
           "albums_of_an_artist", "songs_of_an_album_and_an_artist", "songs_of_an_album",
           "songs_of_a_genre", "check_an_album", "songs_of_artist_all", "albums_of_a_genre",
           "songs_of_an_album_and_a_genre", "songs_of_format"}
# The playlist lists are pages of their own; a playlist's songs show covers. The playlist page
# and the add-to-playlist list show an icon, the name and the song count; the page's playlists
# have a menu.
DRILL += ["m3u", "m3ulist", "add_m3u"]
COVERED |= {"m3ulist"}
PLAYLISTS = {"m3u", "add_m3u"}
# Lists of the main pane: the tab bar stays over them, and its tabs and sideways swipes slide
# them left to now playing and right to the side menu. The playlist page is one of them, a tab
# of the song lists laid out without a title bar.
PANE = TABS + MENUS + ["m3u"]
# Choices that are neither music nor a way further: a line of text each.
PLAIN = {"language", "sys_set_language", "eula"}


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


FOCUS = None  # the accent of the theme being written, set by main()


def text(name, x, y, w, h, size, colour, kind="left", indent="      "):
    return element("textview", [("name", name), ("type", kind),
                                ("color", "0x" + colour.lstrip("#")),
                                ("focus_color", "0x" + FOCUS.lstrip("#")), ("x", x), ("y", y),
                                ("w", w), ("h", h), ("size", size)], indent=indent)


def image(name, x, y, w, h, pictures=(), indent="      "):
    fields = [("name", name), ("x", x), ("y", y), ("w", w), ("h", h)]
    fields += [("img_path", "listview\\" + p + ".png") for p in pictures]
    return element("imageview", fields, indent=indent)


COVER = ["default", "folder", "playlist", "book"]


def row_views(short, c):
    p = "listview_%s_" % short
    # The selection box stays put in multi-select mode; everything else moves 26 px right.
    views = [image(p + "iv_select", 8, 20, 24, 24, ["select", "selected"])]
    if short == "m3u":
        # The page's own rows (one picture each, in row order) have a title alone, 10 px lower;
        # a playlist (the last picture) has its song count under the title and a menu.
        views = [image(p + "iv_cover", 16, 16, 32, 32,
                       ["cover32_" + n for n in ["create", "save", "load", "radio", "playlist"]]),
                 text(p + "tv_title", 60, 10, 250, 24, 16, c["text"]),
                 text(p + "tv_count", 60, 34, 250, 20, 13, c["text_secondary"]),
                 image(p + "iv_menu", 320, 20, 24, 24, ["menu"])]
    elif short in PLAYLISTS:
        views = [image(p + "iv_cover", 16, 16, 32, 32,
                       ["cover32_" + n for n in ["create", "collect", "playlist"]]),
                 text(p + "tv_title", 60, 20, 200, 24, 16, c["text"]),
                 text(p + "tv_count", 236, 20, 76, 24, 13, c["text_secondary"], "right")]
    elif short in COVERED:
        views += [image(p + "iv_cover", 16, 8, 48, 48, ["cover48_" + n for n in COVER]),
                  text(p + "tv_title", 76, 10, 196, 24, 16, c["text"]),
                  text(p + "tv_artist", 76, 36, 196, 18, 13, c["text_secondary"]),
                  text(p + "tv_duration", 272, 10, 72, 24, 13, c["text_secondary"], "right"),
                  image(p + "iv_level", 288, 38, 26, 14, ["level1", "level2", "level3"]),
                  image(p + "iv_dsd", 288, 38, 26, 14, ["dsd"]),
                  image(p + "iv_aac", 288, 38, 26, 14, ["mqa"]),
                  image(p + "iv_playing", 320, 36, 24, 18, ["playing", "paused"]),
                  *([image(p + "iv_menu", 320, 8, 24, 24, ["menu"])] if short == "m3ulist" else []),
                  image(p + "iv_loading", 320, 20, 24, 24, ["spinner%d" % i for i in range(8)])]
    elif short in PLAIN:
        views = [text(p + "tv_title", 20, 20, W - 40, 24, 16, c["text"])]
        if short == "sys_set_language":  # the language in use is marked
            views = [text(p + "tv_title", 20, 20, W - 76, 24, 16, c["text"]),
                     image(p + "iv_cover", 320, 20, 24, 24, ["mark"])]
    else:
        # The name reaches to 8 px before the enter mark (the count beside it is not drawn).
        views += [image(p + "iv_cover", 16, 16, 32, 32, ["cover32_" + n for n in COVER]),
                  text(p + "tv_title", 60, 20, 256, 24, 16, c["text"]),
                  text(p + "tv_count", 264, 20, 56, 24, 13, c["text_secondary"], "right"),
                  image(p + "iv_enter", 324, 20, 24, 24, ["enter"])]
    views.append(image(p + "iv_line", 16, ROW_H - 1, W - 32, 1, ["line"]))
    return views


# Lists that open over others below the scrollbars (40): a playlist's songs from the playlist
# page or from a playlist file among the folders (above the first three folder levels: "##n"
# copies stack 4n + 1 above 10), and the add-to-playlist list over them, its title bar (10 above
# it) over theirs (20 above the list).
ZORDER = {"m3ulist": 26, "add_m3u": 38}


def layout(name, c):
    if name in TABS:
        top = STATUS_H + MODULE_H + LABEL_H
    elif name in MENUS:
        top = STATUS_H + MODULE_H
    else:
        top = STATUS_H + TITLE_H
    height = 480 - top
    template = element("viewgroup", [
        ("name", "vg_listview_item_" + name), ("x", 0), ("y", 0), ("w", W), ("h", ROW_H),
        ("part", 1), ("visible", "hide")], row_views(name, c), indent="    ")
    root = element("viewgroup", [
        ("name", "vg_listview_" + name), ("x", 0), ("y", 0), ("w", W), ("h", height),
        ("wmtview_x", 0), ("wmtview_y", top), ("wmtview_w", W), ("wmtview_h", height),
        # Rows scroll (and may be pulled a third of the view past either end); a list of the
        # main pane slides left to bring the now-playing plane in, a page of its own swipes
        # back to the right across the screen.
        ("flag", "v_scroll"),
        ("scroll_min_x", -W if name in PANE else 0),
        # ... and right to uncover the settings side menu, whose rows end 40 px short of the
        # right edge.
        ("scroll_max_x", SIDE_MENU_W if name in PANE else W),
        ("scroll_min_y", -(height // 3)), ("scroll_max_y", 0),
        ("zorder", ZORDER.get(name, 10)), ("color", "0x" + c["background"].lstrip("#"))], [template])
    return "{\n" + root + ',\n  "add_layout": true\n}\n'


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..")
    folder = os.path.join(data, "res", "MIREL", "layout", "theme1", "listview")
    os.makedirs(folder, exist_ok=True)
    c = colours(1)
    global FOCUS
    FOCUS = c["accent_text"]
    for name in TABS + MENUS + DRILL:
        with open(os.path.join(folder, "vg_listview_%s.listview" % name), "w",
                  encoding="utf-8") as f:
            f.write(layout(name, c))


if __name__ == "__main__":
    main()
