#!/usr/bin/env python3
"""Draws the status bar's and the launcher's pictures for the six built-in themes:

  topbar/*.png     the status bar icons, 16 px line drawings in the theme's text colour:
                   am/pm (sun, moon), speaker, paused/playing, Bluetooth on/connected, link
                   on/connected, Wi-Fi on and signal 0..3, outputs 0..5, codecs 0..4 (codec 3 is
                   bt_zel.png), play modes 0..3, the battery frame (plain, charging) and its fill:
                   upright in theme1 (its fill grows from the bottom), lying in the others
  launcher/*.png   the launcher's wallpaper over both pages (720 x 480), the eight 96 px icon
                   plates and the two page dots (plain, lit)

Colours come from ../palette.py; every picture is SVG rendered with rsvg-convert.

    data/res-src/topbar/make_topbar_images.py [DATA_DIR]   (default: the data/ folder above)
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from palette import THEMES, check, colours  # noqa: E402
from svg_render import render  # noqa: E402

ICON_DIR = os.path.join(HERE, "..", "icons")
PX = 16
LINE = ('fill="none" stroke="%s" stroke-width="2" stroke-linecap="round" '
        'stroke-linejoin="round"')


def icon_path(name):
    with open(os.path.join(ICON_DIR, name + ".svg"), encoding="utf-8") as f:
        text = f.read()
    return text[text.index("<path"):text.rindex("</svg>")]


def line(colour, paths):
    """Line paths drawn on the 24 px grid, scaled to the picture."""
    return '<g %s>%s</g>' % (LINE % colour, paths)


def scaled(px, body):
    return '<g transform="scale(%g)">%s</g>' % (px / 24.0, body)


def glyph(c, paths, px=PX, colour=None):
    return px, px, scaled(px, line(colour or c["icon"], paths))


def dot(colour, cx=20, cy=5, r=3.2):
    return '<circle cx="%g" cy="%g" r="%g" fill="%s" stroke="none"/>' % (cx, cy, r, colour)


SUN = ('<circle cx="12" cy="12" r="4"/><path d="M12 2.5v2.5M12 19v2.5M2.5 12H5M19 12h2.5'
       'M5.3 5.3l1.8 1.8M16.9 16.9l1.8 1.8M5.3 18.7l1.8-1.8M16.9 7.1l1.8-1.8"/>')
MOON = '<path d="M20 14.5A8.5 8.5 0 1 1 9.5 4a6.6 6.6 0 0 0 10.5 10.5z"/>'
PAUSE = '<path d="M8 5v14M16 5v14"/>'
PLAY = '<path d="M7 4.5l12 7.5-12 7.5z"/>'
LINK = ('<path d="M10 14a4 4 0 0 0 5.7 0l3.6-3.6a4 4 0 0 0-5.7-5.7l-1 1"/>'
        '<path d="M14 10a4 4 0 0 0-5.7 0l-3.6 3.6a4 4 0 0 0 5.7 5.7l1-1"/>')
WIFI_ARCS = ["M12 19h.01", "M8.6 15.4a4.6 4.6 0 0 1 6.8 0", "M5.5 12.2a9 9 0 0 1 13 0",
             "M2.5 9a13.5 13.5 0 0 1 19 0"]
OUTPUTS = [
    # 0 headphones, 1 line out, 2 balanced out, 3 speaker, 4 USB, 5 digital (coaxial)
    '<path d="M4 17v-4a8 8 0 0 1 16 0v4"/><rect x="3" y="14" width="4" height="6" rx="1.5"/>'
    '<rect x="17" y="14" width="4" height="6" rx="1.5"/>',
    '<path d="M12 3v9M9 12h6v4l-3 5-3-5z"/>',
    '<path d="M8 3v9M16 3v9M5.5 12h5v4l-2.5 4-2.5-4zM13.5 12h5v4l-2.5 4-2.5-4z"/>',
    '<rect x="6" y="3" width="12" height="18" rx="2"/><circle cx="12" cy="14" r="3.5"/>'
    '<path d="M12 7h.01"/>',
    '<path d="M12 21V4M9 7l3-3 3 3M12 14l-5-3V8M12 17l5-3v-3"/><circle cx="12" cy="21" r="0.5"/>',
    '<circle cx="12" cy="12" r="8.5"/><circle cx="12" cy="12" r="3"/>',
]
CODECS = ["SBC", "aptX", "LDAC", "ZEL", "AAC"]
MODES = [
    # By the play mode's value: 0 in order, 1 repeat one, 2 shuffle, 3 repeat the list
    '<path d="M4 7h12M4 12h12M4 17h8M17 14l3 3-3 3"/>',
    '<path d="M17 2l3 3-3 3M4 11V9a4 4 0 0 1 4-4h12M7 22l-3-3 3-3M20 13v2a4 4 0 0 1-4 4H4"/>'
    '<path d="M11 10l1.5-1v6"/>',
    '<path d="M16 3h5v5M4 20L21 3M21 16v5h-5M15 15l6 6M4 4l5 5"/>',
    '<path d="M17 2l3 3-3 3M4 11V9a4 4 0 0 1 4-4h12M7 22l-3-3 3-3M20 13v2a4 4 0 0 1-4 4H4"/>',
]
BOLT = '<path d="M13 2L6 13h5l-1 9 7-11h-5z" fill="%s" stroke="none"/>'
LAUNCHER_ICONS = [
    ("player", icon_path("music")), ("fm", icon_path("radio")),
    ("step", '<path d="M8 3c2 0 3 2 3 5s-1 6-3 6-3-2-3-5 1-6 3-6zM5.5 17h5v1.5a2.5 2.5 0 0 1-5 0z'
             'M16 6c2 0 3 2 3 5s-1 6-3 6-3-2-3-5 1-6 3-6zM13.5 20h5"/>'),
    ("sysset", icon_path("settings")),
    ("about", '<circle cx="12" cy="12" r="9"/><path d="M12 11v6M12 7.5h.01"/>'),
    ("theme", '<path d="M12 3a9 9 0 1 0 0 18c1.2 0 1.8-.8 1.8-1.7 0-1.4-1.3-1.8-1.3-3 '
              '0-.9.7-1.6 1.7-1.6H17a4 4 0 0 0 4-4c0-4.3-4-7.7-9-7.7z"/>'
              '<path d="M7.5 11h.01M10 7.5h.01M14.5 7.5h.01"/>'),
    ("bt", icon_path("bluetooth")),
    ("record", '<rect x="9" y="3" width="6" height="11" rx="3"/>'
               '<path d="M5.5 11a6.5 6.5 0 0 0 13 0M12 17.5V21M9 21h6"/>'),
]
PLATE = 96


def battery(c, vertical, charging):
    """The frame; the fill is a separate picture the bar cuts by the level."""
    if vertical:
        w, h = 12, 20
        body = ('<rect x="1" y="3" width="10" height="16" rx="2" fill="none" stroke="%s" '
                'stroke-width="1.5"/><rect x="4" y="0.5" width="4" height="2.5" rx="1" '
                'fill="%s"/>' % (c["icon"], c["icon"]))
        if charging:
            body += '<g transform="translate(1.5,4.5) scale(0.38)">%s</g>' % (BOLT % c["accent_text"])
    else:
        w, h = 26, 12
        body = ('<rect x="0.75" y="0.75" width="22" height="10.5" rx="2" fill="none" stroke="%s" '
                'stroke-width="1.5"/><rect x="23.5" y="3.5" width="2.5" height="5" rx="1" '
                'fill="%s"/>' % (c["icon"], c["icon"]))
        if charging:
            body += '<g transform="translate(7.5,0.5) scale(0.45)">%s</g>' % (BOLT % c["accent_text"])
    return w, h, body


def battery_fill(c, vertical):
    if vertical:
        return 12, 20, '<rect x="3" y="5" width="6" height="12" rx="0.5" fill="%s"/>' % c["text"]
    # Drawn two pixels in from the frame's left edge: the bar centres it in the view.
    return 18, 12, '<rect x="0" y="3" width="18" height="6" rx="0.5" fill="%s"/>' % c["text"]


def codec(c, name):
    w = 24
    text = ('<rect x="0.75" y="2.75" width="22.5" height="10.5" rx="2.5" fill="none" '
            'stroke="%s" stroke-width="1.5"/><text x="12" y="11" font-family="Noto Sans" '
            'font-size="%g" font-weight="bold" text-anchor="middle" fill="%s">%s</text>'
            % (c["icon"], 7 if len(name) > 3 else 7.5, c["icon"], name))
    return w, PX, text


def draw_topbar(c, vertical, out):
    def save(name, picture):
        render(*picture, os.path.join(out, "topbar", name + ".png"))

    os.makedirs(os.path.join(out, "topbar"), exist_ok=True)
    save("am", glyph(c, SUN))
    save("pm", glyph(c, MOON))
    save("speaker", glyph(c, icon_path("volume")))
    save("paused", glyph(c, PAUSE))
    save("playing", glyph(c, PLAY))
    save("bt_on", glyph(c, icon_path("bluetooth")))
    save("bt_connected", (PX, PX, scaled(PX, line(c["icon"], icon_path("bluetooth"))
                                         + dot(c["accent_text"]))))
    save("link_on", glyph(c, LINK))
    save("link_connected", (PX, PX, scaled(PX, line(c["icon"], LINK) + dot(c["accent_text"]))))
    # Wi-Fi on but not connected: the arcs faint; signal n: n + 1 of the four marks bright.
    faint = '<g opacity="0.35">%s</g>'
    all_arcs = '<path d="%s"/>' % "".join(WIFI_ARCS)
    save("net_on", (PX, PX, scaled(PX, line(c["icon"], faint % all_arcs))))
    for n in range(4):
        lit = '<path d="%s"/>' % "".join(WIFI_ARCS[:n + 1])
        rest = '<path d="%s"/>' % "".join(WIFI_ARCS[n + 1:]) if n < 3 else ""
        save("net_signal%d" % n, (PX, PX, scaled(PX, line(c["icon"], lit + (faint % rest)))))
    for n, body in enumerate(OUTPUTS):
        save("output%d" % n, glyph(c, body))
    for n, name in enumerate(CODECS):
        save("bt_zel" if n == 3 else "codec%d" % n, codec(c, name))
    for n, body in enumerate(MODES):
        save("playmode%d" % n, glyph(c, body))
    save("battery", battery(c, vertical, False))
    save("battery_charging", battery(c, vertical, True))
    save("battery_fill", battery_fill(c, vertical))


def draw_launcher(c, out):
    def save(name, picture):
        render(*picture, os.path.join(out, "launcher", name + ".png"))

    os.makedirs(os.path.join(out, "launcher"), exist_ok=True)
    save("back", (720, 480,
                  '<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">'
                  '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/>'
                  '</linearGradient><radialGradient id="a" cx="0.25" cy="0.3" r="0.6">'
                  '<stop offset="0" stop-color="%s" stop-opacity="0.22"/>'
                  '<stop offset="1" stop-color="%s" stop-opacity="0"/></radialGradient>'
                  '<radialGradient id="b" cx="0.8" cy="0.75" r="0.5">'
                  '<stop offset="0" stop-color="%s" stop-opacity="0.16"/>'
                  '<stop offset="1" stop-color="%s" stop-opacity="0"/></radialGradient></defs>'
                  '<rect width="720" height="480" fill="url(#g)"/>'
                  '<rect width="720" height="480" fill="url(#a)"/>'
                  '<rect width="720" height="480" fill="url(#b)"/>'
                  % (c["background"], c["background_end"], c["accent_text"], c["accent_text"],
                     c["accent"], c["accent"])))
    for name, paths in LAUNCHER_ICONS:
        for state, plate in (("", c["surface"]), ("_s", c["accent"])):
            colour = c["on_accent"] if state else c["icon"]
            body = ('<rect x="2" y="2" width="92" height="92" rx="24" fill="%s" stroke="%s" '
                    'stroke-width="1"/><g transform="translate(24,24) scale(2)">%s</g>'
                    % (plate, c["line"], line(colour, paths)))
            save(name + state, (PLATE, PLATE, body))
    save("dot", (12, 12, '<circle cx="6" cy="6" r="3.5" fill="%s" fill-opacity="0.45"/>'
                 % c["text"]))
    save("dot_s", (12, 12, '<circle cx="6" cy="6" r="4.5" fill="%s"/>' % c["accent_text"]))


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(os.path.join(HERE, "..", ".."))
    check()
    for theme in sorted(THEMES):
        out = os.path.join(data, "res", "MIREL", "quarn", "theme%d" % theme)
        c = colours(theme)
        draw_topbar(c, theme == 1, out)
        draw_launcher(c, out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
