#!/usr/bin/env python3
"""Draws the pictures of list rows for the six built-in themes into each theme's "listview"
folder (res/MIREL/quarn/theme<n>/listview/):

  cover48_*.png, cover32_*.png  the cover template's pictures in the two row sizes: the default
                                cover (a note on a plate), folder, playlist and book; in 32 also
                                the playlist lists' own rows (create, save, load, radio, collect)
  level1..3.png, dsd.png, mqa.png  the quality badges (SQ, HR, HR+, DSD, MQA)
  playing.png, paused.png      the playing mark and its paused form
  spinner0..7.png              the loading spinner's eight frames
  menu.png, enter.png          the row-menu dots and the enter chevron
  mark.png                     the check mark of the choice in use
  select.png, selected.png     the multi-select box, empty and ticked
  line.png                     the row separator
  pressed.png                  the look of a row under the finger: the accent as a tint over
                               the row (drawn at the row's size, cut to it)

Line pictures take the theme's secondary text colour, marks the accent; colours come from
../palette.py (checked first). SVG rendered with rsvg-convert (Debian: librsvg2-bin).

    data/res-src/listview/make_row_icons.py [DATA_DIR]
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from palette import THEMES, check, colours, luminance  # noqa: E402
from svg_render import render  # noqa: E402

FONT = "Noto Sans"
LINE_W = 328
PRESSED_W, PRESSED_H = 360, 64


def stroke(c, w=2):
    return 'fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" ' \
           'stroke-linejoin="round"' % (c, w)


def cover_bodies(s, c):
    """The cover template's four pictures at size s (48 or 32): default, folder, playlist, book."""
    k = s / 48.0
    plate = '<rect x="0" y="0" width="%d" height="%d" rx="%g" fill="%s"/>' % (s, s, 6 * k, c["surface"])

    def g(body):
        return plate + '<g transform="scale(%g)">%s</g>' % (k, body)
    ink = c["text_secondary"]
    note = ('<path d="M20 32V15l14-3v17" %s/><circle cx="17" cy="32" r="3.5" %s/>'
            '<circle cx="31" cy="29" r="3.5" %s/>' % (stroke(ink), stroke(ink), stroke(ink)))
    folder = '<path d="M10 16h10l3 3h15v15H10z" %s/>' % stroke(c["accent_text"])
    playlist = ('<path d="M11 16h18M11 22h18M11 28h10" %s/><path d="M33 22v10" %s/>'
                '<circle cx="30.5" cy="32" r="2.5" %s/>' % (stroke(ink), stroke(ink), stroke(ink)))
    book = '<path d="M13 13h16a3 3 0 0 1 3 3v19H16a3 3 0 0 1-3-3z M13 32a3 3 0 0 1 3-3h16" %s/>' % \
        stroke(ink)
    return [("default", g(note)), ("folder", g(folder)), ("playlist", g(playlist)), ("book", g(book))]


def playlist_row_bodies(c):
    """The 32-pixel pictures of the playlist lists' own rows: new playlist, save as files, load
    files, the user's radio stations (playlist page) and the favourites (add-to-playlist list)."""
    s, k = 32, 32 / 48.0
    plate = '<rect x="0" y="0" width="%d" height="%d" rx="%g" fill="%s"/>' % (s, s, 6 * k, c["surface"])

    def g(body):
        return plate + '<g transform="scale(%g)">%s</g>' % (k, body)
    ink, accent = c["text_secondary"], c["accent_text"]
    create = '<path d="M24 14v20M14 24h20" %s/>' % stroke(accent, 2.5)
    tray = '<path d="M13 28v6h22v-6" %s/>' % stroke(ink)
    save = tray + '<path d="M24 12v15M18 21l6 6 6-6" %s/>' % stroke(ink)
    load = tray + '<path d="M24 27V12M18 18l6-6 6 6" %s/>' % stroke(ink)
    radio = ('<rect x="12" y="18" width="24" height="16" rx="3" %s/><path d="M16 18l14-6" %s/>'
             '<circle cx="29" cy="26" r="3" %s/><path d="M16 24h6M16 28h6" %s/>'
             % (stroke(ink), stroke(ink), stroke(ink), stroke(ink)))
    heart = ('<path d="M24 34s-10-6-10-13a5 5 0 0 1 10-1 5 5 0 0 1 10 1c0 7-10 13-10 13z" %s/>'
             % stroke(accent))
    return [("create", g(create)), ("save", g(save)), ("load", g(load)), ("radio", g(radio)),
            ("collect", g(heart))]


def badge(text, w, c):
    return ('<rect x="0.5" y="0.5" width="%d" height="13" rx="3" fill="none" stroke="%s"/>'
            '<text x="%g" y="10.5" font-family="%s" font-size="9" font-weight="bold" '
            'text-anchor="middle" fill="%s">%s</text>' % (w - 1, c["accent_text"], w / 2.0, FONT,
                                                         c["accent_text"], text))


def spinner(frame, c):
    parts = []
    for i in range(8):
        a = 2 * math.pi * i / 8
        x1, y1 = 12 + 5 * math.sin(a), 12 - 5 * math.cos(a)
        x2, y2 = 12 + 9 * math.sin(a), 12 - 9 * math.cos(a)
        opacity = max(0.2, 1.0 - ((frame - i) % 8) * 0.11)
        parts.append('<line x1="%.2f" y1="%.2f" x2="%.2f" y2="%.2f" stroke="%s" stroke-width="2" '
                     'stroke-linecap="round" opacity="%.2f"/>' % (x1, y1, x2, y2, c["text"],
                                                                   opacity))
    return "".join(parts)


def draw_theme(folder, c):
    def out(name):
        return os.path.join(folder, name)
    for size in (48, 32):
        for name, body in cover_bodies(size, c):
            render(size, size, body, out("cover%d_%s.png" % (size, name)))
    for name, body in playlist_row_bodies(c):
        render(32, 32, body, out("cover32_%s.png" % name))
    for name, text, w in [("level1", "SQ", 20), ("level2", "HR", 20), ("level3", "HR+", 26),
                          ("dsd", "DSD", 26), ("mqa", "MQA", 26)]:
        render(w, 14, badge(text, w, c), out(name + ".png"))
    bars = "".join('<rect x="%d" y="%d" width="3" height="%d" rx="1" fill="%s"/>'
                   % (4 + 6 * i, 18 - h, h, c["accent_text"]) for i, h in enumerate([10, 16, 7]))
    render(24, 18, bars, out("playing.png"))
    paused = ('<rect x="7" y="3" width="3" height="13" rx="1" fill="%s"/>'
              '<rect x="14" y="3" width="3" height="13" rx="1" fill="%s"/>'
              % (c["accent_text"], c["accent_text"]))
    render(24, 18, paused, out("paused.png"))
    for frame in range(8):
        render(24, 24, spinner(frame, c), out("spinner%d.png" % frame))
    dots = "".join('<circle cx="12" cy="%d" r="1.8" fill="%s"/>' % (y, c["text_secondary"])
                   for y in (6, 12, 18))
    render(24, 24, dots, out("menu.png"))
    render(24, 24, '<path d="M9 6l6 6-6 6" %s/>' % stroke(c["text_secondary"]), out("enter.png"))
    render(24, 24, '<path d="M5 12.5l4.5 4.5 9.5-10" %s/>' % stroke(c["accent_text"], 2.5),
           out("mark.png"))
    box = '<rect x="3" y="3" width="18" height="18" rx="4" %s/>' % stroke(c["text_secondary"])
    render(24, 24, box, out("select.png"))
    ticked = ('<rect x="3" y="3" width="18" height="18" rx="4" fill="%s"/>'
              '<path d="M7.5 12.5l3 3 6-7" %s/>' % (c["accent"], stroke("#FFFFFF")))
    render(24, 24, ticked, out("selected.png"))
    render(LINE_W, 1, '<rect width="%d" height="1" fill="%s"/>' % (LINE_W, c["line"]),
           out("line.png"))
    render(PRESSED_W, PRESSED_H, pressed(c), out("pressed.png"))


def pressed(c):
    """A row under the finger: the accent laid thinly over the row (a little less on a light
    background, where the same tint reads stronger)."""
    tint = 0.24 if luminance(c["background"]) < 0.5 else 0.14
    return ('<rect width="%d" height="%d" fill="%s" fill-opacity="%.2f"/>'
            % (PRESSED_W, PRESSED_H, c["accent"], tint))


def draw_all(draw, argv):
    """Checks the palette, then runs draw(folder, colours) for every theme's "listview" folder
    below the data folder (argv[1], else this tree's); answers the data folder."""
    check()
    data = argv[1] if len(argv) > 1 else os.path.join(HERE, "..", "..")
    for theme in sorted(THEMES):
        folder = os.path.join(data, "res", "MIREL", "quarn", "theme%d" % theme, "listview")
        os.makedirs(folder, exist_ok=True)
        draw(folder, colours(theme))
    return data


def main():
    draw_all(draw_theme, sys.argv)


if __name__ == "__main__":
    main()
