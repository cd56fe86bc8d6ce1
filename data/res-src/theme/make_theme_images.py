#!/usr/bin/env python3
"""Draws the pictures of the six built-in themes (besides the keyboard's and the number view's,
which have scripts of their own) and writes each theme's config.ini.txt and no_skin_list.txt:

  touch_set/bg.png        the screen background, 360 x 480
  eq/hz/*.png, eq/db/*.png the equalizer's band frequencies and level figures (numerals only)
  eq/slider.png, eq/slider_s.png  the band slider's knob, normal and held
  genre/*.png             the genre pictures, 32 x 32: the line drawings of ../icons/genre_*.svg
                          on the default cover's rounded plate
  certificate/japan.png   the certification mark, full screen (360 x 480): the plate with a wave
                          (no words) large on the theme's background
  icons/*.png             the 24 px line icons of ../icons/*.svg, for the screens
  charge/battery_shell.png, charge/battery.png  the battery screen: the empty battery and the
                          charge that the screen draws from the left up to the level

Line icons are single-colour (the theme's icon colour) so that the theme tint recolours them;
the pictures that must keep their colours are listed in no_skin_list.txt. Colours come from
../palette.py, which is checked for WCAG AA text contrast before anything is drawn. Every
picture is SVG rendered with rsvg-convert (Debian: librsvg2-bin); figures are set in Noto Sans.

    data/res-src/theme/make_theme_images.py [DATA_DIR]   (default: the data/ folder above)
"""
import glob
import os
import re
import sys
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from palette import (BOOK_COLOURS, LYRIC_FOCUS_SIZE, LYRIC_SIZE, THEMES, check,  # noqa: E402
                     colours)
from svg_render import render, render_svg  # noqa: E402

FONT = "Noto Sans"
ICON_DIR = os.path.join(HERE, "..", "icons")
GENRES = ["pop", "blues", "classic", "jazz", "rock", "dance", "metal", "voice"]
BANDS = [("31hz", "31"), ("62hz", "62"), ("125hz", "125"), ("250hz", "250"), ("500hz", "500"),
         ("1khz", "1k"), ("2khz", "2k"), ("4khz", "4k"), ("8khz", "8k"), ("16khz", "16k")]
LEVELS = [(str(d), str(d)) for d in range(10)] + [("+", "+"), ("-", "\u2212")]
HZ_SIZE = (40, 18)
DB_SIZE = (10, 18)
KNOB = 28
GENRE_PX = 32  # the genre list shows them in its 32 px cover place
GENRE_INK = 20  # the drawing inside the plate
ICON_PX = 24
BADGE = 40


def icon_source(name, colour):
    with open(os.path.join(ICON_DIR, name + ".svg"), encoding="utf-8") as f:
        return f.read().replace("currentColor", colour)


def render_icon(name, colour, px, target, stroke=None):
    text = icon_source(name, colour)
    if stroke is not None:
        text = text.replace('stroke-width="2"', 'stroke-width="%s"' % stroke)
    render_svg(text, px, px, target)


def genre_plate(genre, c):
    """A genre's picture as the list's other covers are drawn: its line drawing in the secondary
    text colour on the rounded surface plate of the default cover (listview/cover32_default)."""
    text = icon_source("genre_" + genre, c["text_secondary"])
    body = re.search(r"<svg[^>]*>(.*)</svg>", text, re.S).group(1)
    inset = (GENRE_PX - GENRE_INK) / 2.0
    return ('<rect width="%d" height="%d" rx="%g" fill="%s"/>'
            '<g transform="translate(%g %g) scale(%g)" fill="none" stroke="%s" stroke-width="2" '
            'stroke-linecap="round" stroke-linejoin="round">%s</g>'
            % (GENRE_PX, GENRE_PX, GENRE_PX / 8.0, c["surface"], inset, inset, GENRE_INK / 24.0,
               c["text_secondary"], body))


def figure(text, size, w, h, colour):
    # Baseline placed so that figures sit in the middle of the picture.
    return ('<text x="%.1f" y="%.1f" font-family="%s" font-size="%d" text-anchor="middle" '
            'fill="%s">%s</text>' % (w / 2, h / 2 + size * 0.36, FONT, size, colour, escape(text)))


def background(c):
    return (360, 480,
            '<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/>'
            '</linearGradient><radialGradient id="glow" cx="0.5" cy="0" r="0.8">'
            '<stop offset="0" stop-color="%s" stop-opacity="0.10"/>'
            '<stop offset="1" stop-color="%s" stop-opacity="0"/></radialGradient></defs>'
            '<rect width="360" height="480" fill="url(#g)"/>'
            '<rect width="360" height="480" fill="url(#glow)"/>'
            % (c["background"], c["background_end"], c["accent_text"], c["accent_text"]))


def knob(c, held):
    r = KNOB / 2
    if held:
        body = ('<circle cx="%g" cy="%g" r="%g" fill="%s" fill-opacity="0.25"/>'
                '<circle cx="%g" cy="%g" r="%g" fill="%s"/>'
                % (r, r, r - 0.5, c["accent_text"], r, r, r - 5, c["accent"]))
    else:
        body = ('<circle cx="%g" cy="%g" r="%g" fill="%s" stroke="%s" stroke-width="2"/>'
                % (r, r, r - 5, c["surface"], c["text"]))
    return KNOB, KNOB, body


def badge():
    # A gold plate with a sound wave: the same colours in every theme, so it is never tinted.
    return (BADGE, BADGE,
            '<defs><linearGradient id="b" x1="0" y1="0" x2="1" y2="1">'
            '<stop offset="0" stop-color="#E9C46A"/><stop offset="1" stop-color="#B8862B"/>'
            '</linearGradient></defs>'
            '<rect x="1" y="1" width="38" height="38" rx="8" fill="url(#b)"/>'
            '<rect x="4" y="4" width="32" height="32" rx="6" fill="none" stroke="#FFF6DA" '
            'stroke-width="1.5"/>'
            '<path d="M9 20h3l2.5-7 4 14 4-16 3.5 12 2-3h3" fill="none" stroke="#3A2A05" '
            'stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>')


CERTIFICATE_PLATE = 192


def certificate(c):
    # The mark shown on its own screen: the plate at 4.8 times its size, a little below the middle
    # so that the status bar stays clear; the page's background is the theme's.
    w, h = 360, 480
    _, _, plate = badge()
    scale = CERTIFICATE_PLATE / BADGE
    x = (w - CERTIFICATE_PLATE) / 2
    y = (h - CERTIFICATE_PLATE) / 2 + 16
    return (w, h,
            '<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/>'
            '</linearGradient></defs>'
            '<rect width="%d" height="%d" fill="url(#g)"/>'
            '<g transform="translate(%g %g) scale(%g)">%s</g>'
            % (c["background"], c["background_end"], w, h, x, y, scale, plate))


BATTERY_FILL = (200, 88)
BATTERY_SHELL = (232, 112)


def battery_shell(c):
    # The outline with its terminal; the charge is drawn inside it, 12 px from the left edge.
    w, h = BATTERY_SHELL
    return (w, h,
            '<rect x="3" y="3" width="%d" height="%d" rx="14" fill="none" stroke="%s" '
            'stroke-width="4"/>'
            '<rect x="%d" y="%d" width="9" height="32" rx="3" fill="%s"/>'
            % (w - 18, h - 6, c["text_secondary"], w - 12, h / 2 - 16, c["text_secondary"]))


def battery_fill(c):
    w, h = BATTERY_FILL
    return (w, h,
            '<defs><linearGradient id="f" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/>'
            '</linearGradient></defs>'
            '<rect width="%d" height="%d" rx="6" fill="url(#f)"/>'
            % (c["accent_text"], c["accent"], w, h))


def config_text(c):
    hex_value = lambda colour: "0x" + colour[1:].upper()
    rows = [("lrc_color", hex_value(c["lyric"])), ("lrc_focus_color", hex_value(c["lyric_focus"]))]
    rows += [("book_bg_color_%d" % i, hex_value(bg)) for i, (bg, _) in enumerate(BOOK_COLOURS)]
    rows += [("book_font_color_%d" % i, hex_value(fg)) for i, (_, fg) in enumerate(BOOK_COLOURS)]
    rows += [("lrc_size", str(LYRIC_SIZE)), ("lrc_focus_size", str(LYRIC_FOCUS_SIZE))]
    return "".join("<%s>%s</%s>\n" % (k, v, k) for k, v in rows)


# Pictures that keep their own colours under the theme tint: the background, the held knob in
# the accent, the badge and the keyboard (plates, signs and the accent enter key).
def no_skin_names(theme_dir):
    names = ["touch_set\\bg.png", "eq\\slider_s.png", "certificate\\japan.png",
             "charge\\battery_shell.png", "charge\\battery.png"]
    for path in sorted(glob.glob(os.path.join(theme_dir, "keyboard", "**", "*.png"),
                                 recursive=True)):
        names.append(os.path.relpath(path, theme_dir).replace(os.sep, "\\"))
    # The colour dialog's preview pictures, which it paints itself.
    for path in sorted(glob.glob(os.path.join(theme_dir, "set_dialog", "color_*.png"))):
        names.append(os.path.relpath(path, theme_dir).replace(os.sep, "\\"))
    return names


def draw_theme(theme, out):
    c = colours(theme)

    def target(*parts):
        path = os.path.join(out, *parts)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        return path

    render(*background(c), target("touch_set", "bg.png"))
    # The equalizer's band graph takes the theme's own colours (light in the light themes), and
    # its figures the theme's text.
    for name, text in BANDS:
        w, h = HZ_SIZE
        render(w, h, figure(text, 13, w, h, c["text_secondary"]), target("eq", "hz", name + ".png"))
    for name, text in LEVELS:
        w, h = DB_SIZE
        render(w, h, figure(text, 13, w, h, c["text"]), target("eq", "db", name + ".png"))
    render(*knob(c, False), target("eq", "slider.png"))
    render(*knob(c, True), target("eq", "slider_s.png"))
    for genre in GENRES:
        render(GENRE_PX, GENRE_PX, genre_plate(genre, c), target("genre", genre + ".png"))
    render(*certificate(c), target("certificate", "japan.png"))
    render(*battery_shell(c), target("charge", "battery_shell.png"))
    render(*battery_fill(c), target("charge", "battery.png"))
    for path in sorted(glob.glob(os.path.join(ICON_DIR, "*.svg"))):
        name = os.path.splitext(os.path.basename(path))[0]
        if not name.startswith("genre_"):
            render_icon(name, c["icon"], ICON_PX, target("icons", name + ".png"))
    with open(target("config.ini.txt"), "w", encoding="utf-8") as f:
        f.write(config_text(c))
    with open(target("no_skin_list.txt"), "w", encoding="utf-8", newline="\r\n") as f:
        f.write("\n".join(no_skin_names(out)) + "\n")


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(os.path.join(HERE, "..", ".."))
    check()
    for theme in sorted(THEMES):
        draw_theme(theme, os.path.join(data, "res", "MIREL", "quarn", "theme%d" % theme))
    return 0


if __name__ == "__main__":
    sys.exit(main())
