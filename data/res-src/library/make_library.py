#!/usr/bin/env python3
"""Draws the library screens' pictures into every theme (z:\\quarn\\themeN\\library\\) and writes
their layouts into the layout folders of theme1 (dark) and theme2 (light): the category page
(six tiles), the song-list page (three tiles), the empty-list notice, the where-songs view and
the picture gallery;
adds their texts to the English and simplified Chinese text sources (the notice's "nomusic" and
"noradio" texts stand in "exception.ini" already).

A tile is a plate in the layout's surface colour (so that plate and label always come from the
same theme) with a 48 px line icon in the theme's accent (24 px drawing scaled twice) and its
label under it; pressed, the view's highlight lies over it.

Run from anywhere: python3 data/res-src/library/make_library.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from palette import THEMES, check, colours  # noqa: E402
from svg_render import render  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(HERE), "module_label"))
from make_module_label import hexcolour, icon_body, layout_text, write_texts  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "res", "MIREL"))
PAGE_Y, PAGE_W, PAGE_H = 80, 360, 400      # under the module tab bar
LIST_Y, LIST_H = 120, 360                  # under the label bar, where the lists stand
TILE_W, TILE_H, GAP = 160, 112, 13
ICON = 48
LINE = ('fill="none" stroke="%s" stroke-width="2" stroke-linecap="round" '
        'stroke-linejoin="round"')

# Drawings of our own, 24 x 24, for what the shared icon set lacks.
BODIES = {
    "album": '<circle cx="12" cy="12" r="8.5"/><circle cx="12" cy="12" r="2.5"/>',
    "artist": '<circle cx="12" cy="8" r="3.5"/><path d="M5 20c1-4 4-6 7-6s6 2 7 6"/>',
    "genre": '<path d="M4 4h7l9 9-7 7-9-9z"/><circle cx="8.5" cy="8.5" r="1.2"/>',
    "format": '<path d="M6 3h8l4 4v14H6z"/><path d="M9 15v-2M12 17v-6M15 15v-2"/>',
    "history": '<circle cx="12" cy="12" r="8.5"/><path d="M12 7v5l3 2"/>',
    "card": '<path d="M7 3h8l3 3v15H7z"/><path d="M10 6v3M13 6v3"/>',
    "update": '<path d="M20 12a8 8 0 1 1-3-6.2"/><path d="M20 4v5h-5"/>',
}
SLASH = '<path d="M4 4l16 16"/>'

# Page tiles: (view, picture, label key).
CATEGORY = [("main_category_iv_all", "all", "lib_all"),
            ("main_category_iv_explorer", "explorer", "lib_explorer"),
            ("main_category_iv_album", "album", "lib_album"),
            ("main_category_iv_artist", "artist", "lib_artist"),
            ("main_category_iv_genre", "genre", "lib_genre"),
            ("main_category_iv_format", "format", "lib_format")]
SONGLIST = [("main_songlist_iv_collect", "collect", "lib_collect"),
            ("main_songlist_iv_recent", "recent", "lib_recent"),
            ("main_songlist_iv_playlist", "playlist", "lib_playlist")]

TEXTS = {
    "library.ini": {
        "lib_all": ("All songs", "全部歌曲"), "lib_explorer": ("Folders", "文件夹"),
        "lib_album": ("Albums", "专辑"), "lib_artist": ("Artists", "艺术家"),
        "lib_genre": ("Genres", "流派"), "lib_format": ("Formats", "格式"),
        "lib_collect": ("Favorites", "收藏"), "lib_recent": ("History", "历史"),
        "lib_playlist": ("Playlists", "歌单"),
        "where_songs": ("Copy music onto the memory card (drive A:), then update the library.",
                        "请将音乐复制到存储卡（A: 盘），然后更新媒体库。"),
        "where_songs_update": ("Update library", "更新媒体库"),
    },
}


def picture_bodies():
    return {"all": icon_body("music"), "explorer": icon_body("folder"),
            "album": BODIES["album"], "artist": BODIES["artist"], "genre": BODIES["genre"],
            "format": BODIES["format"], "collect": icon_body("heart"),
            "recent": BODIES["history"], "playlist": icon_body("list"),
            "no_music": icon_body("music") + SLASH, "no_radio": icon_body("radio") + SLASH,
            "where_songs": BODIES["card"], "update": BODIES["update"]}


def tile(body, ink):
    scale = ICON / 24.0
    x, y = (TILE_W - ICON) / 2, 18
    return ('<g transform="translate(%g %g) scale(%g)"><g %s>%s</g></g>'
            % (x, y, scale, LINE % ink, body))


def draw_theme(theme):
    c = colours(theme)
    out = os.path.join(ROOT, "quarn", "theme%d" % theme, "library")
    os.makedirs(out, exist_ok=True)
    bodies = picture_bodies()
    for name in [p for _, p, _ in CATEGORY + SONGLIST]:
        render(TILE_W, TILE_H, tile(bodies[name], c["accent_text"]),
               os.path.join(out, name + ".png"))
    big = 96
    for name in ("no_music", "no_radio", "where_songs"):
        render(big, big, '<g transform="scale(4)"><g %s>%s</g></g>'
               % (LINE.replace('stroke-width="2"', 'stroke-width="1.5"') % c["text_secondary"],
                  bodies[name]), os.path.join(out, name + ".png"))
    render(24, 24, '<g %s>%s</g>' % (LINE % c["accent_text"], bodies["update"]),
           os.path.join(out, "update.png"))


def text(name, key, x, y, w, h, colour, size=15, ini="library.ini", lines=0):
    tv = {"name": name}
    if key:
        tv.update({"ini": ini, "text": key})
    tv.update({"type": "center", "color": hexcolour(colour), "x": x, "y": y, "w": w, "h": h,
               "size": size})
    if lines:
        tv["measure"] = lines
    tv["textview"] = True
    return ("textview", tv)


def image(name, paths, x, y, w, h, focus=None):
    iv = {"name": name, "img_path": paths}
    if focus:
        iv["img_focus_path"] = focus
    iv.update({"x": x, "y": y, "w": w, "h": h, "imageview": True})
    return ("imageview", iv)


def page(c, root, tiles, x, min_x, max_x):
    children = []
    left = (PAGE_W - 2 * TILE_W - GAP) // 2
    for i, (view, picture, key) in enumerate(tiles):
        tx = left + (i % 2) * (TILE_W + GAP)
        ty = 16 + (i // 2) * (TILE_H + GAP)
        children.append(("viewgroup", {"name": view.replace("_iv_", "_vg_plate_"), "x": tx,
                                       "y": ty, "w": TILE_W, "h": TILE_H,
                                       "color": hexcolour(c["surface"]), "viewgroup": True}))
        children.append(image(view, ["library\\%s.png" % picture], tx, ty, TILE_W, TILE_H))
        children.append(text(view.replace("_iv_", "_tv_"), key, tx, ty + 74, TILE_W, 30,
                             c["text"]))
    return {"children": children, "name": root, "type": "wmt_view",
            "wmtview_x": x, "wmtview_y": PAGE_Y, "wmtview_w": PAGE_W, "wmtview_h": PAGE_H,
            "x": 0, "y": 0, "w": PAGE_W, "h": PAGE_H, "zorder": 100,
            # Sideways between the two pages; pushed up and let go, the pages close.
            "scroll_min_x": min_x, "scroll_max_x": max_x,
            "scroll_min_y": PAGE_Y - PAGE_H, "scroll_max_y": PAGE_Y,
            "color": hexcolour(c["background"]), "viewgroup": True}


def overlay(c, root, children):
    return {"children": children, "name": root, "type": "wmt_view",
            "wmtview_x": 0, "wmtview_y": LIST_Y, "wmtview_w": PAGE_W, "wmtview_h": LIST_H,
            # Level with the lists: over the empty list it stands for (made after it), under the
            # lists opened over the library later.
            "x": 0, "y": 0, "w": PAGE_W, "h": LIST_H, "zorder": 10,
            # Left to the now-playing plane; right to uncover the settings side menu, whose
            # rows end 40 px short of the right edge (as the lists do).
            "scroll_min_x": -PAGE_W, "scroll_max_x": PAGE_W - 40,
            "color": hexcolour(c["background"]), "viewgroup": True}


def exception_view(c):
    return overlay(c, "vg_exception_orlo", [
        image("exception_iv_no_music", ["library\\no_music.png", "library\\no_radio.png"],
              132, 80, 96, 96),
        text("exception_tv_no_music", "nomusic", 16, 192, 328, 36, c["text_secondary"],
             size=16, ini="exception.ini")])


def where_songs_view(c):
    update = ("viewgroup", {"children": [
        image("where_songs_iv_update", ["library\\update.png"], 16, 10, 24, 24),
        text("where_songs_tv_update", "where_songs_update", 48, 0, 200, 44, c["accent_text"])],
        "name": "where_songs_vg_update", "x": 40, "y": 236, "w": 280, "h": 44,
        "color": hexcolour(c["surface"]), "viewgroup": True})
    return overlay(c, "vg_where_songs_orlo", [
        image("where_songs_iv_card", ["library\\where_songs.png"], 132, 40, 96, 96),
        text("where_songs_tv_text", "where_songs", 24, 148, 312, 72, c["text_secondary"],
             lines=1),
        update])


def gallery_view():
    # Full screen over everything but dialogs; black around a picture that does not fill it.
    return {"name": "vg_gallery_orlo", "type": "wmt_view",
            "wmtview_x": 0, "wmtview_y": 0, "wmtview_w": PAGE_W, "wmtview_h": 480,
            "x": 0, "y": 0, "w": PAGE_W, "h": 480, "zorder": 700,
            "color": "0x000000", "viewgroup": True}


def write_layouts(theme):
    c = colours(theme)
    folder = os.path.join(ROOT, "layout", "theme%d" % theme)
    files = {
        "orlo_main_category.view": page(c, "vg_main_category_orlo", CATEGORY, 0, -PAGE_W, 0),
        "orlo_main_songlist.view": page(c, "vg_main_songlist_orlo", SONGLIST, PAGE_W, 0, PAGE_W),
        "orlo_exception.view": exception_view(c),
        "orlo_where_songs.view": where_songs_view(c),
        "orlo_gallery.view": gallery_view(),
    }
    for name, root in files.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(layout_text(root))


def main():
    check()
    for theme in THEMES:
        draw_theme(theme)
    for theme in (1, 2):
        write_layouts(theme)
    write_texts(TEXTS)
    return 0


if __name__ == "__main__":
    sys.exit(main())
