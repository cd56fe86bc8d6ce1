"""The now-playing menu's and the mini play bar's pictures (into quarn/themeN/play_menu/) and
their layouts "orlo_play_menu.view" and "orlo_playbar.view"; make_playing_plane.py draws them
with the now-playing screen:

  cur_songlist, add_playlist, eq, album, info, rm     24 px row icons
  cover                                                64 px cover shown until the song's arrives
  handle                                               the panel's grab handle
  play, pause                                          32 px keys of the play bar
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "topbar"))
from make_topbar_images import LINE, icon_path  # noqa: E402

ICON = 24
COVER = 64
ROW_H = 52
HEAD_H = 96
PANEL_W = 360
PANEL_H = HEAD_H + 6 * ROW_H + 8
BAR_H = 64

EQ = ('<path d="M6 4v16M12 4v16M18 4v16"/><path d="M4 9h4M10 15h4M16 7h4"/>')
ALBUM = '<circle cx="12" cy="12" r="9"/><circle cx="12" cy="12" r="2.5"/>'
INFO = '<circle cx="12" cy="12" r="9"/><path d="M12 11v6M12 7.5h.01"/>'

# (view suffix, icon paths, text file, text key)
ROWS = [
    ("cur_songlist", lambda: icon_path("list"), "play_menu.ini", "cur_songlist"),
    ("add_playlist", lambda: icon_path("playlist_add"), "play_menu.ini", "add_playlist"),
    ("eq", lambda: EQ, "play_menu.ini", "eq"),
    ("album", lambda: ALBUM, "play_menu.ini", "album"),
    ("info", lambda: INFO, "play_menu.ini", "info"),
    ("rm", lambda: icon_path("trash"), "play_menu.ini", "rm"),
]


def glyph(px, colour, paths):
    return px, px, '<g transform="scale(%g)"><g %s>%s</g></g>' % (px / 24.0, LINE % colour, paths)


def pictures(save, c):
    for name, paths, _, _ in ROWS:
        save(name, glyph(ICON, c["icon"], paths()))
    save("cover", (COVER, COVER, '<rect width="%d" height="%d" rx="8" fill="%s"/>'
                   '<g transform="translate(20 20)"><g %s>%s</g></g>'
                   % (COVER, COVER, c["plate"], LINE % c["text_secondary"], icon_path("music"))))
    save("handle", (40, 4, '<rect width="40" height="4" rx="2" fill="%s"/>' % c["line"]))
    for name in ("play", "pause"):
        save(name, glyph(32, c["icon"], icon_path(name)))


def hexc(colour):
    return "0x" + colour.lstrip("#").upper()


def image(name, images, x, y, w, h, folder="play_menu"):
    paths = ", ".join('"img_path": "%s\\\\%s.png"' % (folder, i) for i in images)
    return ('"imageview": {"name": "%s", %s"x": %d, "y": %d, "w": %d, "h": %d, '
            '"imageview": true}' % (name, paths + ", " if paths else "", x, y, w, h))


def text(name, x, y, w, h, size, colour, align="left", ini=None, key=None):
    words = '"ini": "%s", "text": "%s", ' % (ini, key) if ini else ""
    return ('"textview": {"name": "%s", %s"type": "%s", "color": "%s", "x": %d, "y": %d, '
            '"w": %d, "h": %d, "size": %d, "textview": true}'
            % (name, words, align, hexc(colour), x, y, w, h, size))


def group(name, x, y, w, h, colour, children):
    inside = "".join(child + ", " for child in children)
    return ('"viewgroup": {%s"name": "%s", "x": %d, "y": %d, "w": %d, "h": %d, "color": "%s", '
            '"viewgroup": true}' % (inside, name, x, y, w, h, hexc(colour)))


def menu_layout(c):
    items = [
        image("play_menu_iv_handle", ["handle"], (PANEL_W - 40) // 2, 8, 40, 4),
        image("play_menu_cover", ["cover"], 16, 20, COVER, COVER),
        text("play_menu_tv_title", 96, 28, 248, 26, 19, c["text"], "roll left"),
        text("play_menu_tv_artist", 96, 56, 248, 20, 14, c["text_secondary"], "roll left"),
        group("play_menu_vg_line", 16, HEAD_H - 1, PANEL_W - 32, 1, c["line"], []),
    ]
    for i, (name, _, ini, key) in enumerate(ROWS):
        items.append(group("play_menu_vg_" + name, 0, HEAD_H + i * ROW_H, PANEL_W, ROW_H,
                           c["surface"], [
                               image("play_menu_iv_" + name, [name], 20, (ROW_H - ICON) // 2,
                                     ICON, ICON),
                               text("play_menu_tv_" + name, 60, 0, PANEL_W - 80, ROW_H, 16,
                                    c["text"], "left", ini, key)]))
    root = ('"name": "vg_play_menu_orlo", "type": "wmt_view", "x": 0, "y": 0, "w": %d, "h": %d, '
            '"wmtview_x": 0, "wmtview_y": %d, "wmtview_w": %d, "wmtview_h": %d, "content_w": %d, '
            '"content_h": %d, "zorder": 400, "color": "%s", "viewgroup": true'
            % (PANEL_W, PANEL_H, 480 - PANEL_H, PANEL_W, PANEL_H, PANEL_W, PANEL_H,
               hexc(c["surface"])))
    return '{\n  "viewgroup": {\n    %s,\n    %s\n  },\n  "add_layout": true\n}\n' % (
        ",\n    ".join(items), root)


def bar_layout(c):
    items = [
        text("tv_playbar_title", 16, 10, 248, 24, 16, c["text"], "roll left"),
        text("tv_playbar_artist", 16, 34, 248, 20, 13, c["text_secondary"], "roll left"),
        image("iv_playbar_play", ["play"], 264, 10, 44, 44),
        image("iv_playbar_pause", ["pause"], 308, 10, 44, 44),
    ]
    root = ('"name": "vg_playbar_orlo", "type": "wmt_view", "x": 0, "y": 0, "w": 360, "h": %d, '
            '"wmtview_x": 0, "wmtview_y": %d, "wmtview_w": 360, "wmtview_h": %d, '
            '"content_w": 360, "content_h": %d, "zorder": 90, "color": "%s", "viewgroup": true'
            % (BAR_H, 480 - BAR_H, BAR_H, BAR_H, hexc(c["surface"])))
    return '{\n  "viewgroup": {\n    %s,\n    %s\n  },\n  "add_layout": true\n}\n' % (
        ",\n    ".join(items), root)


def layouts(c):
    """The layout files of one theme: name -> text."""
    return {"orlo_play_menu.view": menu_layout(c), "orlo_playbar.view": bar_layout(c)}
