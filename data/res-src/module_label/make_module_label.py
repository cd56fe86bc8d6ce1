#!/usr/bin/env python3
"""Draws the module tab bar's pictures into every theme (z:\\quarn\\themeN\\module_label\\) and
writes the layouts of the bar ("orlo_module_label.view", "orlo_module_label_c.view") and of the
six label bars into the layout folders of theme1 (dark) and theme2 (light); adds the tab texts
to the English and simplified Chinese text sources.

The bar is a strip of six line icons under the status bar: grey at rest, in the accent when
marked; the online tab carries a Tidal and a Qobuz picture pair, the now-playing tab four
equalizer frames (and their accent twins as focus pictures). A label bar is a row of text tabs under it, the current one in the accent.

Run from anywhere: python3 data/res-src/module_label/make_module_label.py
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from palette import THEMES, check, colours  # noqa: E402
from texts_file import put_texts  # noqa: E402
from svg_render import render  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "res", "MIREL"))
ICON_DIR = os.path.join(HERE, "..", "icons")
ICON = 24
BAR_Y, BAR_H = 32, 48
LABEL_Y, LABEL_H = BAR_Y + BAR_H, 40
LABEL_MARGIN = 10  # the label bars' inset from either edge
CELL = 60
Z = 5

LINE = 'fill="none" stroke="%s" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"'

# Our own drawings for the two services (generic shapes, no marks of the services).
SERVICE_BODIES = {
    "tidal": '<path d="M3 12c2-3 4-3 6 0s4 3 6 0 4-3 6 0"/><path d="M3 17c2-3 4-3 6 0s4 3 6 0 4-3 6 0"/>'
             '<path d="M3 7c2-3 4-3 6 0s4 3 6 0 4-3 6 0"/>',
    "qobuz": '<circle cx="12" cy="12" r="8.5"/><circle cx="12" cy="12" r="2.5"/>'
             '<path d="M15.5 15.5l4 4"/>',
}
# Equalizer bar heights (of 16) of the four now-playing frames.
PLAYING_FRAMES = [(6, 12, 9, 15), (10, 6, 14, 8), (14, 10, 6, 12), (8, 15, 11, 5)]


def icon_body(name):
    with open(os.path.join(ICON_DIR, name + ".svg"), encoding="utf-8") as f:
        text = f.read()
    return re.sub(r"^<svg[^>]*>|</svg>\s*$", "", text.strip())


def stroked(body, colour):
    return '<g %s>%s</g>' % (LINE % colour, body)


def playing_body(heights):
    bars = "".join('<path d="M%d 20V%d"/>' % (5 + 4.6 * i, 20 - h) for i, h in enumerate(heights))
    return bars


def draw_theme(theme):
    c = colours(theme)
    out = os.path.join(ROOT, "quarn", "theme%d" % theme, "module_label")
    os.makedirs(out, exist_ok=True)
    rest, marked = c["text_secondary"], c["accent_text"]
    pictures = {"settings": icon_body("settings"), "local_music": icon_body("music"),
                "songs_list": icon_body("list"), "radio": icon_body("radio"),
                "tidal": SERVICE_BODIES["tidal"], "qobuz": SERVICE_BODIES["qobuz"]}
    for name, body in pictures.items():
        render(ICON, ICON, stroked(body, rest), os.path.join(out, name + ".png"))
        render(ICON, ICON, stroked(body, marked), os.path.join(out, name + "_f.png"))
    # The activity steps the now-playing tab through its pictures while music plays.
    for i, heights in enumerate(PLAYING_FRAMES):
        render(ICON, ICON, stroked(playing_body(heights), rest),
               os.path.join(out, "playing_%d.png" % i))
        render(ICON, ICON, stroked(playing_body(heights), marked),
               os.path.join(out, "playing_%d_f.png" % i))
    # The marks of the online service dialog: an empty ring, and the ring with a tick.
    ring = '<circle cx="12" cy="12" r="8.5"/>'
    render(ICON, ICON, stroked(ring, rest), os.path.join(out, "select.png"))
    render(ICON, ICON, stroked(ring + '<path d="M8 12.5l3 3 5-6"/>', marked),
           os.path.join(out, "select_f.png"))
    render(24, 3, '<rect x="0" y="0" width="24" height="3" rx="1.5" fill="%s"/>' % marked,
           os.path.join(out, "line.png"))


def hexcolour(c):
    return "0x" + c.lstrip("#").upper()


def to_json(node, indent):
    """Layout files repeat keys for children; json can't, so the objects are written by hand."""
    pad = "  " * (indent + 1)
    lines = []
    for kind, child in node.get("children", []):
        lines.append('%s"%s": %s' % (pad, kind, to_json(child, indent + 1)))
    for key, value in node.items():
        if key == "children":
            continue
        values = value if isinstance(value, list) else [value]
        for v in values:
            text = ('"%s"' % v.replace("\\", "\\\\") if isinstance(v, str)
                    else ("true" if v is True else str(v)))
            lines.append('%s"%s": %s' % (pad, key, text))
    return "{\n" + ",\n".join(lines) + "\n" + "  " * indent + "}"


def layout_text(root):
    return '{\n  "viewgroup": %s,\n  "add_layout": true\n}\n' % to_json(root, 1)


def module_bar(c):
    def tab(name, images, focus, x):
        return ("imageview", {"name": "module_label_iv_" + name,
                              "img_path": ["module_label\\%s.png" % i for i in images],
                              "img_focus_path": ["module_label\\%s.png" % f for f in focus],
                              "x": x + (CELL - ICON) // 2, "y": (BAR_H - ICON) // 2,
                              "w": ICON, "h": ICON, "imageview": True})
    children = [
        tab("settings", ["settings"], ["settings_f"], 0),
        tab("local_music", ["local_music"], ["local_music_f"], CELL),
        tab("songs_list", ["songs_list"], ["songs_list_f"], 2 * CELL),
        tab("tidal", ["tidal", "qobuz"], ["tidal_f", "qobuz_f"], 3 * CELL),
        tab("radio", ["radio"], ["radio_f"], 4 * CELL),
        tab("playing", ["playing_%d" % i for i in range(4)], ["playing_%d_f" % i for i in range(4)],
            5 * CELL),
        ("imageview", {"name": "module_label_iv_line", "img_path": ["module_label\\line.png"],
                       "x": CELL + (CELL - 24) // 2, "y": BAR_H - 5, "w": 24, "h": 3,
                       "visible": "hide", "imageview": True}),
    ]
    return {"children": children, "name": "vg_module_label_orlo", "type": "wmt_view",
            "wmtview_x": 0, "wmtview_y": BAR_Y, "wmtview_w": 360, "wmtview_h": BAR_H,
            "x": 0, "y": 0, "w": 360, "h": BAR_H, "zorder": Z,
            "color": hexcolour(c["background"]), "viewgroup": True}


# Label bars: (base name, prefix, view group, [(tab, text key)], text file).
LABEL_BARS = [
    ("orlo_category_label", "category_label", "vg_category_label_orlo", "category.ini",
     ["all", "explorer", "album", "artist", "genre", "format"]),
    ("orlo_songlist_label", "songlist_label", "vg_songlist_label_orlo", "songlist.ini",
     ["collect", "history", "music_list", "recent_add_list"]),
    ("orlo_tidal_label", "tidal_label", "vg_tidal_label_orlo", "tidal.ini",
     ["home", "collect", "search"]),
    ("orlo_qobuz_label", "qobuz_label", "vg_qobuz_label_orlo", "tidal.ini",
     ["home", "collect", "search"]),
    ("orlo_radio_label", "radio_label", "vg_radio_label_orlo", "radio.ini",
     ["center", "province", "collect", "self"]),
    ("orlo_online_label", "online_label", "vg_online_label_orlo", "tidal.ini",
     ["tidal", "qobuz"]),
]

# Tab texts: key -> (English, simplified Chinese), by text file.
TEXTS = {
    "category.ini": {"label_all": ("Songs", "歌曲"), "label_explorer": ("Folders", "文件夹"),
                     "label_album": ("Albums", "专辑"), "label_artist": ("Artists", "艺术家"),
                     "label_genre": ("Genres", "流派"), "label_format": ("Formats", "格式")},
    "songlist.ini": {"label_collect": ("Favorites", "收藏"), "label_history": ("History", "历史"),
                     "label_music_list": ("Playlists", "歌单"),
                     "label_recent_add_list": ("Recently added", "最近添加")},
    "tidal.ini": {"label_home": ("Home", "首页"), "label_collect": ("My collection", "我的收藏"),
                  "label_search": ("Search", "搜索"), "label_tidal": ("Tidal", "Tidal"),
                  "label_qobuz": ("Qobuz", "Qobuz")},
    "radio.ini": {"label_center": ("National", "中央台"), "label_province": ("Regional", "地方台"),
                  "label_collect": ("Favorites", "收藏"), "label_self": ("My stations", "自建电台")},
}


def label_bar(c, prefix, root, ini, tabs):
    # Six tabs would run to the screen's edges: they keep clear of them and take a size smaller.
    crowded = len(tabs) >= 6
    margin = LABEL_MARGIN if crowded else 0
    width = (360 - 2 * margin) // len(tabs)
    size = 14 if crowded else 15
    children = []
    for i, tab in enumerate(tabs):
        # Qobuz's home and favourites texts are set by the code from the Tidal texts file.
        text = ("textview", {"name": "%s_tv_%s" % (prefix, tab), "ini": ini,
                             "text": "label_" + tab, "type": "center",
                             "color": hexcolour(c["text_secondary"]),
                             "focus_color": hexcolour(c["accent_text"]),
                             "x": 0, "y": 0, "w": width, "h": LABEL_H, "size": size,
                             "textview": True})
        children.append(("viewgroup", {"children": [text], "name": "%s_vg_%s" % (prefix, tab),
                                       "x": margin + i * width, "y": 0, "w": width,
                                       "h": LABEL_H,
                                       "viewgroup": True}))
    return {"children": children, "name": root, "type": "wmt_view",
            "wmtview_x": 0, "wmtview_y": LABEL_Y, "wmtview_w": 360, "wmtview_h": LABEL_H,
            "x": 0, "y": 0, "w": 360, "h": LABEL_H, "zorder": Z,
            "color": hexcolour(c["background"]), "viewgroup": True}


def write_layouts(theme):
    c = colours(theme)
    folder = os.path.join(ROOT, "layout", "theme%d" % theme)
    text = layout_text(module_bar(c))
    for name in ("orlo_module_label.view", "orlo_module_label_c.view"):
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(text)
    for base, prefix, root, ini, tabs in LABEL_BARS:
        with open(os.path.join(folder, base + ".view"), "w", encoding="utf-8") as f:
            f.write(layout_text(label_bar(c, prefix, root, ini, tabs)))


def write_texts(texts=None):
    """Puts the (English, simplified Chinese) texts by text file into both text sources,
    in place of the lines of the same keys; a text file not there yet is started."""
    for column, language in ((0, "english"), (1, "simplified_chinese")):
        for ini, keys in (texts or TEXTS).items():
            path = os.path.join(ROOT, "str", language, ini + ".txt")
            put_texts(path, [(k, v[column]) for k, v in keys.items()])


def main():
    check()
    for theme in THEMES:
        draw_theme(theme)
    for theme in (1, 2):
        write_layouts(theme)
    write_texts()
    return 0


if __name__ == "__main__":
    sys.exit(main())
