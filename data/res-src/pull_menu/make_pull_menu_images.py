#!/usr/bin/env python3
"""Draws the pull-down menu's toggle pictures for the six built-in themes, into
quarn/themeN/pull_menu/:

  <name>_off.png, <name>_on.png   the 48 px line icon of each of the ten toggles, off and on
  <name>_shade.png                 the greyed twin of gain and line out (locked on this output)
  bg_off.png, bg_on.png            the 64 px round plate behind a toggle, off and on
  usb0..2.png                      the USB modes (DAC, storage, debugging)

and the pull-up menu's:

  (the pull-up sheet is dark in every theme, with the theme's accent)
  up_<name>_off.png, up_<name>_on.png   the 56 px quick buttons (icon on its plate), off and on
  up_<name>_shade.png                   the greyed cover of gain and line out
  up_usb0..2.png                        the USB modes on a quiet plate
  prev.png, next.png (+ _on pressed), play.png, pause.png   the 48 px transport buttons
  bar_track.png, bar_fill.png, bar_knob.png                 the vertical bars (8 x 196, knob 24)
  sun.png, speaker.png, handle.png                          the bars' signs and the grab handle

Colours come from ../palette.py; every picture is SVG rendered with rsvg-convert.

    data/res-src/pull_menu/make_pull_menu_images.py [DATA_DIR]   (default: the data/ folder above)
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "topbar"))
from make_topbar_images import LINE, icon_path  # noqa: E402
from palette import BASES, THEMES, check, colours, is_dark  # noqa: E402
from svg_render import render  # noqa: E402

PX = 48
PLATE = 64
BUTTON = 56  # the pull-up menu's quick buttons
BAR_W, BAR_H, KNOB = 8, 196, 24
UP_TOGGLES = ["bt", "wifi", "airplay", "dlna", "gain", "replaygain", "output", "sleep"]
SUN = ('<circle cx="12" cy="12" r="4"/><path d="M12 2v2M12 20v2M4.9 4.9l1.4 1.4M17.7 17.7l1.4 1.4'
       'M2 12h2M20 12h2M4.9 19.1l1.4-1.4M17.7 6.3l1.4-1.4"/>')


GAIN = '<path d="M4 18l16-12M4 18h16"/><path d="M16 9v9M12 12v6M8 15v3"/>'
REPLAYGAIN = ('<path d="M4 12h3l2-5 3 10 3-8 2 3h3"/>')
DLNA = ('<rect x="3" y="5" width="18" height="12" rx="2"/><path d="M8 21h8M12 17v4"/>')
AIRPLAY = ('<path d="M6 17H4a1 1 0 0 1-1-1V5a1 1 0 0 1 1-1h16a1 1 0 0 1 1 1v11a1 1 0 0 1-1 1h-2"/>'
           '<path d="M12 15l5 6H7z"/>')
SPDIF = ('<circle cx="12" cy="12" r="8"/><rect x="9" y="9" width="6" height="6" rx="1"/>')
SLEEP = '<path d="M20 14.5A8.5 8.5 0 1 1 9.5 4a6.6 6.6 0 0 0 10.5 10.5z"/>'
USB = ('<path d="M12 3v15"/><circle cx="12" cy="19.5" r="1.8"/><path d="M12 3l-2 3h4z"/>'
       '<path d="M12 12l-5-3V7M12 14l5-3V9"/><rect x="15.5" y="7" width="3" height="2"/>'
       '<circle cx="7" cy="6" r="1.2"/>')
USB_MODES = [
    # DAC: a speaker wave beside the plug; storage: a drive; debugging: angle brackets
    '<path d="M5 9v6h3l4 4V5L8 9z"/><path d="M15.5 8.5a5 5 0 0 1 0 7M18 6a8.5 8.5 0 0 1 0 12"/>',
    '<rect x="4" y="7" width="16" height="10" rx="2"/><path d="M8 12h.01M16 12h-4"/>',
    '<path d="M9 7l-5 5 5 5M15 7l5 5-5 5"/>',
]

TOGGLES = [
    ("wifi", None), ("bt", "bluetooth"), ("dlna", DLNA), ("airplay", AIRPLAY), ("gain", GAIN),
    ("replaygain", REPLAYGAIN), ("spdif", SPDIF), ("output", "headphones"), ("usb", USB),
    ("sleep", SLEEP),
]
WIFI = ('<path d="M12 19h.01M8.6 15.4a4.6 4.6 0 0 1 6.8 0M5.5 12.2a9 9 0 0 1 13 0'
        'M2.5 9a13.5 13.5 0 0 1 19 0"/>')


def body_of(name, source):
    if name == "wifi":
        return WIFI
    if source and source.startswith("<"):
        return source
    return icon_path(source)


def glyph(colour, paths, opacity=1.0):
    return PX, PX, ('<g transform="scale(%g)" opacity="%g"><g %s>%s</g></g>'
                    % (PX / 24.0, opacity, LINE % colour, paths))


def plated(size, plate_fill, plate_line, colour, paths, opacity=1.0):
    """A line icon of half the size centred on a round plate."""
    half = size / 2.0
    icon = size / 2.0
    stroke = ' stroke="%s"' % plate_line if plate_line else ""
    return size, size, ('<circle cx="%g" cy="%g" r="%g" fill="%s"%s opacity="%g"/>'
                        '<g transform="translate(%g %g) scale(%g)" opacity="%g"><g %s>%s</g></g>'
                        % (half, half, half - 1, plate_fill, stroke, opacity,
                           (size - icon) / 2, (size - icon) / 2, icon / 24.0, opacity,
                           LINE % colour, paths))


def sheet_colours(theme):
    """The pull-up sheet is dark in every theme (its layout is shared) and carries the theme's
    accent; a pressed transport button takes the accent where the theme's accent text is meant
    for a light background."""
    c = colours(theme)
    if not is_dark(theme):
        c.update(BASES["dark"])
        c["icon"] = c["text"]
        c["accent_text"] = c["accent"]
    return c


def pull_up_pictures(save, c):
    for name, source in TOGGLES:
        paths = body_of(name, source)
        if name in UP_TOGGLES:
            save("up_%s_off" % name, plated(BUTTON, c["surface"], c["line"], c["icon"], paths))
            save("up_%s_on" % name, plated(BUTTON, c["accent"], None, c["on_accent"], paths))
        if name in ("gain", "output"):
            save("up_%s_shade" % name,
                 plated(BUTTON, c["surface"], c["line"], c["text_secondary"], paths, 0.55))
    for n, paths in enumerate(USB_MODES):
        save("up_usb%d" % n, plated(BUTTON, c["surface"], c["line"], c["icon"], paths))
    for name in ("prev", "next", "play", "pause"):
        save(name, glyph(c["icon"], icon_path(name)))
        if name in ("prev", "next"):
            save(name + "_on", glyph(c["accent_text"], icon_path(name)))
    r = BAR_W / 2.0
    save("bar_track", (BAR_W, BAR_H, '<rect width="%d" height="%d" rx="%g" fill="%s"/>'
                       % (BAR_W, BAR_H, r, c["line"])))
    save("bar_fill", (BAR_W, BAR_H, '<rect width="%d" height="%d" rx="%g" fill="%s"/>'
                      % (BAR_W, BAR_H, r, c["accent"])))
    save("bar_knob", (KNOB, KNOB, '<circle cx="12" cy="12" r="10" fill="%s" stroke="%s" '
                      'stroke-width="2"/>' % (c["on_accent"], c["accent"])))
    for name, paths in (("sun", SUN), ("speaker", icon_path("volume"))):
        save(name, (24, 24, '<g %s>%s</g>' % (LINE % c["text_secondary"], paths)))
    save("handle", (40, 4, '<rect width="40" height="4" rx="2" fill="%s"/>' % c["line"]))


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(os.path.join(HERE, "..", ".."))
    check()
    for theme in sorted(THEMES):
        out = os.path.join(data, "res", "MIREL", "quarn", "theme%d" % theme, "pull_menu")
        os.makedirs(out, exist_ok=True)
        c = colours(theme)

        def save(name, picture):
            render(*picture, os.path.join(out, name + ".png"))

        for name, source in TOGGLES:
            paths = body_of(name, source)
            save(name + "_off", glyph(c["icon"], paths))
            save(name + "_on", glyph(c["on_accent"], paths))
            if name in ("gain", "output"):
                save(name + "_shade", glyph(c["text_secondary"], paths, 0.45))
        for n, paths in enumerate(USB_MODES):
            save("usb%d" % n, glyph(c["on_accent"], paths))
        half = PLATE / 2
        save("bg_off", (PLATE, PLATE, '<circle cx="%g" cy="%g" r="%g" fill="%s" stroke="%s"/>'
                        % (half, half, half - 1, c["surface"], c["line"])))
        save("bg_on", (PLATE, PLATE, '<circle cx="%g" cy="%g" r="%g" fill="%s"/>'
                       % (half, half, half - 1, c["accent"])))
        pull_up_pictures(save, sheet_colours(theme))
    return 0


if __name__ == "__main__":
    sys.exit(main())
