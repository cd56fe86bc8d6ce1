#!/usr/bin/env python3
"""Draws the now-playing screen's pictures for the six built-in themes into
quarn/themeN/play_plane/, and writes its layout "orlo_playing_plane.view" for themes 1 and 2:

  prev, next, play, pause (+ _on pressed)       48 px transport keys
  mode_order, mode_single, mode_random, mode_loop (+ _on)   32 px play-mode keys
  collect_off, collect_on, collect_dlna          32 px collect key states
  more                                           32 px menu key
  loading0..7                                    24 px spinner frames
  album_shadow, topbar_shadow, control_panel      the cover's shadow, the status bar's, the key area
  page_dim                                        under the lyric and song information pages
  bar_track, bar_fill, bar_knob                   the progress bar (312 x 4, knob 14)
  default_cover, default_cover_radio             240 px covers shown without a found cover

and, through play_menu_art.py, the now-playing menu's and the mini play bar's.

    data/res-src/playing_plane/make_playing_plane.py [DATA_DIR]   (default: the data/ folder above)
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "topbar"))
from make_topbar_images import LINE, icon_path  # noqa: E402
from palette import THEMES, check, colours  # noqa: E402
from svg_render import render  # noqa: E402
import play_menu_art  # noqa: E402

COVER = 240


def whole_icon(name):
    """Every shape of an icon file (the shared reader starts at its first path)."""
    with open(os.path.join(HERE, "..", "icons", name + ".svg"), encoding="utf-8") as f:
        text = f.read()
    return text[text.index(">") + 1:text.rindex("</svg>")]


PANEL_W, PANEL_H = 360, 150
BAR_W, BAR_H, KNOB = 312, 4, 14
SINGLE = icon_path("repeat") + '<path d="M11 10.5l1.5-1v5"/>'
MORE = '<path d="M6 12h.01M12 12h.01M18 12h.01"/>'
DLNA = '<rect x="3" y="5" width="18" height="12" rx="2"/><path d="M8 21h8M12 17v4"/>'
MODES = [("order", icon_path("list")), ("single", SINGLE), ("random", icon_path("shuffle")),
         ("loop", icon_path("repeat"))]


def glyph(px, colour, paths):
    return px, px, ('<g transform="scale(%g)"><g %s>%s</g></g>' % (px / 24.0, LINE % colour, paths))


def pictures(save, c):
    for name in ("prev", "next", "play", "pause"):
        save(name, glyph(48, c["icon"], icon_path(name)))
        save(name + "_on", glyph(48, c["accent_text"], icon_path(name)))
    for name, paths in MODES:
        save("mode_" + name, glyph(32, c["icon"], paths))
        save("mode_%s_on" % name, glyph(32, c["accent_text"], paths))
    heart = icon_path("heart")
    save("collect_off", glyph(32, c["icon"], heart))
    save("collect_on", glyph(32, c["accent_text"], heart.replace("<path ", '<path fill="%s" '
                                                                 % c["accent_text"], 1)))
    save("collect_dlna", glyph(32, c["text_secondary"], DLNA))
    save("more", glyph(32, c["icon"], MORE))
    for n in range(8):
        save("loading%d" % n, (24, 24, '<g transform="rotate(%d 12 12)"><path d="M12 3a9 9 0 0 1 9 9"'
                                       ' %s/></g>' % (n * 45, LINE % c["accent_text"])))
    save("album_shadow", (COVER + 24, 24, '<defs><radialGradient id="s"><stop offset="0" '
                          'stop-color="#000" stop-opacity="0.35"/><stop offset="1" stop-color="#000" '
                          'stop-opacity="0"/></radialGradient></defs><ellipse cx="%d" cy="12" '
                          'rx="%d" ry="10" fill="url(#s)"/>' % ((COVER + 24) / 2, COVER / 2)))
    save("topbar_shadow", (360, 12, '<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">'
                           '<stop offset="0" stop-color="#000" stop-opacity="0.3"/><stop offset="1" '
                           'stop-color="#000" stop-opacity="0"/></linearGradient></defs>'
                           '<rect width="360" height="12" fill="url(#g)"/>'))
    # Laid under the lyric and song information pages, so their lines read over any cover.
    save("page_dim", (360, 250, '<rect width="360" height="250" fill="%s" fill-opacity="0.95"/>'
                      % c["background"]))
    save("bar_track", (BAR_W, BAR_H, '<rect width="%d" height="%d" rx="2" fill="%s"/>'
                       % (BAR_W, BAR_H, c["line"])))
    save("bar_fill", (BAR_W, BAR_H, '<rect width="%d" height="%d" rx="2" fill="%s"/>'
                      % (BAR_W, BAR_H, c["accent"])))
    save("bar_knob", (KNOB, KNOB, '<circle cx="7" cy="7" r="6" fill="%s" stroke="%s" '
                      'stroke-width="2"/>' % (c["on_accent"], c["accent"])))
    save("control_panel", (PANEL_W, PANEL_H, '<rect width="%d" height="%d" fill="%s"/>'
                           % (PANEL_W, PANEL_H, c["surface"])))
    for name, paths in (("default_cover", icon_path("music")), ("default_cover_radio",
                                                                 whole_icon("radio"))):
        save(name, (COVER, COVER, '<rect width="%d" height="%d" rx="16" fill="%s"/>'
                    '<g transform="translate(72 72) scale(4)"><g %s>%s</g></g>'
                    % (COVER, COVER, c["plate"], LINE % c["text_secondary"], paths)))


def image(name, images, focus=(), x=0, y=0, w=0, h=0, **extra):
    lines = ['"name": "%s"' % name]
    lines += ['"img_path": "play_plane\\\\%s.png"' % i for i in images]
    lines += ['"img_focus_path": "play_plane\\\\%s.png"' % i for i in focus]
    lines += ['"%s": %s' % (k, json.dumps(v)) for k, v in extra.items()]
    lines += ['"x": %d, "y": %d, "w": %d, "h": %d' % (x, y, w, h), '"imageview": true']
    return '"imageview": {%s}' % ", ".join(lines)


def text(name, x, y, w, h, size, colour, align="center"):
    kind = "roll %s" % align if name.endswith(("title", "artist")) else align
    return ('"textview": {"name": "%s", "type": "%s", "color": "0x%s", "x": %d, "y": %d, "w": %d, '
            '"h": %d, "size": %d, "textview": true}'
            % (name, kind, colour.lstrip("#"), x, y, w, h, size))


def info_text(n, i, c):
    """A line of the song information page: a label, or its value beside it. The path, the last
    line, wraps onto a second line; the code shortens any other value that does not fit."""
    value = n.endswith("_val")
    node = text("song_info_tv_%s" % n, 150 if value else 24, 8 + 20 * (i // 2), 186 if value else 120,
                38 if n == "path_val" else 18, 13, c["text"] if value else c["text_secondary"], "left")
    if n == "path_val":  # from the top of its two lines, level with its label
        node = node.replace('"type": "left"', '"type": "left top"').replace(
            '"textview": true}', '"measure": 1, "textview": true}')
    return node


def layout(c):
    modes = ["mode_random", "mode_order", "mode_loop", "mode_single"]  # slots 0 random .. 3 single
    items = [
        image("playing_plane_iv_control_panel", ["control_panel"], x=0, y=330, w=PANEL_W, h=PANEL_H),
        image("playing_plane_iv_album_shadow", ["album_shadow"], x=48, y=282, w=COVER + 24, h=24),
        image("playing_plane_iv_cover", ["default_cover", "default_cover_radio"], x=60, y=48,
              w=COVER, h=COVER),
        '"viewgroup": {%s, "name": "playing_plane_vg_lrc", "x": 0, "y": 40, "w": 360, "h": 250, '
        '"visible": "hide", "viewgroup": true}' % image("playing_plane_iv_lrc_dim", ["page_dim"],
                                                        w=360, h=250),
        '"viewgroup": {%s, %s, "name": "song_info_vg_bg", "x": 0, "y": 40, "w": 360, "h": 250, '
        '"visible": "hide", "viewgroup": true}' % (image("song_info_iv_dim", ["page_dim"], w=360,
                                                         h=250), ", ".join(
            info_text(n, i, c)
            for i, n in enumerate(
                x for pair in (("album", "album_val"), ("year", "year_val"), ("genre", "genre_val"),
                               ("size", "size_val"), ("duration", "duration_val"),
                               ("format", "format_val"), ("sample_rate", "sample_rate_val"),
                               ("bit", "bit_val"), ("bit_rate", "bit_rate_val"),
                               ("channel", "channel_val"), ("path", "path_val")) for x in pair))),
        image("playing_plane_iv_topbar_shadow", ["topbar_shadow"], x=0, y=32, w=360, h=12),
        image("playing_plane_iv_hide", [], x=140, y=32, w=80, h=20),
        text("playing_plane_tv_bit_info", 24, 296, 200, 18, 13, c["text_secondary"], "left"),
        image("playing_plane_iv_aac", [], x=24, y=296, w=0, h=0),
        text("playing_plane_tv_song_count", 256, 296, 80, 18, 13, c["text_secondary"], "right"),
        text("playing_plane_tv_music_title", 24, 340, 264, 26, 20, c["text"], "left"),
        text("playing_plane_tv_music_artist", 24, 368, 264, 20, 16, c["text_secondary"], "left"),
        image("playing_plane_iv_collect", ["collect_off", "collect_on", "collect_dlna"], x=296,
              y=344, w=40, h=40),
        '"progress_bar": {"name": "playing_plane_pb", "img_path": "play_plane\\\\bar_track.png", '
        '"img_path": "play_plane\\\\bar_knob.png", "img_focus_path": "play_plane\\\\bar_fill.png", '
        '"style": "horizon", "x": 24, "y": 394, "w": 312, "h": 16, "progress_bar": true}',
        text("playing_plane_tv_seeking_time", 24, 410, 80, 16, 13, c["text_secondary"], "left"),
        text("playing_plane_tv_total_time", 256, 410, 80, 16, 13, c["text_secondary"], "right"),
        image("playing_plane_iv_play_mode", modes, focus=[m + "_on" for m in modes], x=16, y=428,
              w=44, h=44),
        image("playing_plane_iv_prev_song", ["prev"], focus=["prev_on"], x=76, y=426, w=48, h=48),
        image("playing_plane_iv_play", ["play", "pause"], focus=["play_on", "pause_on"], x=156,
              y=426, w=48, h=48),
        image("playing_plane_iv_next_song", ["next"], focus=["next_on"], x=236, y=426, w=48, h=48),
        image("playing_plane_iv_more", ["more"], x=300, y=428, w=44, h=44),
        image("playing_plane_iv_loading", ["loading%d" % n for n in range(8)], x=168, y=156,
              w=24, h=24, visible="hide"),
    ]
    root = ('"name": "vg_playing_plane_orlo", "type": "wmt_view", "x": 0, "y": 0, "w": 360, '
            '"h": 480, "wmtview_x": 360, "wmtview_w": 360, "wmtview_h": 480, "content_w": 360, '
            '"content_h": 480, "scroll_min_x": 0, "scroll_max_x": 360, "zorder": 100, '
            '"color": "0x%s", "viewgroup": true' % c["background"].lstrip("#"))
    return '{\n  "viewgroup": {\n    %s,\n    %s\n  },\n  "add_layout": true\n}\n' % (
        ",\n    ".join(items), root)


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(os.path.join(HERE, "..", ".."))
    check()
    for theme in sorted(THEMES):
        out = os.path.join(data, "res", "MIREL", "quarn", "theme%d" % theme, "play_plane")
        os.makedirs(out, exist_ok=True)
        c = colours(theme)

        def save(name, picture):
            render(*picture, os.path.join(out, name + ".png"))

        pictures(save, c)
        menu = os.path.join(data, "res", "MIREL", "quarn", "theme%d" % theme, "play_menu")
        os.makedirs(menu, exist_ok=True)
        play_menu_art.pictures(lambda name, picture: render(*picture, os.path.join(
            menu, name + ".png")), c)
        # The layouts of themes 1 and 2 only: theme/make_theme_layouts.py makes the others'.
        views = os.path.join(data, "res", "MIREL", "layout", "theme%d" % theme)
        if theme in (1, 2) and os.path.isdir(views):
            files = {"orlo_playing_plane.view": layout(c), **play_menu_art.layouts(c)}
            for name, text in files.items():
                with open(os.path.join(views, name), "w", encoding="utf-8") as f:
                    f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
