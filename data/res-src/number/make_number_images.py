#!/usr/bin/env python3
"""Draws the number view's shared pictures: digits 0-9, L, R, colon, slash, minus and percent.

Every picture is a small line drawing (1.7 px strokes, round caps and joins) on a 14-pixel-high
canvas, written as SVG and rendered to PNG with rsvg-convert (Debian package librsvg2-bin). The
pictures go to res/MIREL/quarn/theme1..theme6/number/ under the names the number view loads;
figures take the theme's text colour (../palette.py).

    data/res-src/number/make_number_images.py [DATA_DIR]     (default: the data/ folder above)
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from palette import THEMES, colours  # noqa: E402
from svg_render import render_svg  # noqa: E402

HEIGHT = 14
STROKE = 1.7

# name -> (width, SVG body drawn with the placeholder colour C)
GLYPHS = {
    "0": (9, '<rect x="1.35" y="1.35" width="6.3" height="11.3" rx="3.1" fill="none"/>'),
    "1": (9, '<path d="M2.6 3.4 L5.1 1.4 L5.1 12.6"/>'),
    "2": (9, '<path d="M1.6 4 C1.6 2.2 3 1.3 4.5 1.3 C6.2 1.3 7.4 2.5 7.4 4.1 '
             'C7.4 5.6 6.4 6.6 5.2 7.7 L1.6 12.6 L7.6 12.6"/>'),
    "3": (9, '<path d="M1.6 2.6 C2.3 1.7 3.3 1.3 4.4 1.3 C6.2 1.3 7.3 2.4 7.3 3.9 '
             'C7.3 5.5 6 6.6 4.2 6.6 C6.3 6.6 7.5 7.8 7.5 9.5 C7.5 11.4 6.1 12.7 4.3 12.7 '
             'C3 12.7 2 12.2 1.4 11.3"/>'),
    "4": (9, '<path d="M6 12.6 L6 1.4 L1.3 9.4 L7.8 9.4"/>'),
    "5": (9, '<path d="M7.3 1.4 L2.2 1.4 L1.8 6.5 C2.5 5.9 3.5 5.6 4.4 5.6 '
             'C6.3 5.6 7.5 7 7.5 9.1 C7.5 11.2 6.1 12.6 4.2 12.6 C3 12.6 2 12.1 1.4 11.3"/>'),
    "6": (9, '<path d="M6.8 2.1 C6.2 1.6 5.4 1.3 4.6 1.3 C2.6 1.3 1.5 3.4 1.5 6.8 L1.5 9.2 '
             'C1.5 11.3 2.7 12.7 4.5 12.7 C6.3 12.7 7.5 11.3 7.5 9.4 C7.5 7.5 6.3 6.3 4.6 6.3 '
             'C3.3 6.3 2.1 7 1.5 8.1"/>'),
    "7": (9, '<path d="M1.4 1.4 L7.6 1.4 L3.6 12.6"/>'),
    "8": (9, '<ellipse cx="4.5" cy="4" rx="2.6" ry="2.65" fill="none"/>'
             '<ellipse cx="4.5" cy="9.55" rx="3" ry="3.05" fill="none"/>'),
    "9": (9, '<path d="M2.2 11.9 C2.8 12.4 3.6 12.7 4.4 12.7 C6.4 12.7 7.5 10.6 7.5 7.2 '
             'L7.5 4.8 C7.5 2.7 6.3 1.3 4.5 1.3 C2.7 1.3 1.5 2.7 1.5 4.6 C1.5 6.5 2.7 7.7 4.4 7.7 '
             'C5.7 7.7 6.9 7 7.5 5.9"/>'),
    "L": (9, '<path d="M2 1.4 L2 12.6 L7.4 12.6"/>'),
    "R": (9, '<path d="M2 12.6 L2 1.4 L5 1.4 C6.6 1.4 7.5 2.4 7.5 3.9 C7.5 5.4 6.5 6.4 5 6.4 '
             'L2 6.4 M4.8 6.4 L7.6 12.6"/>'),
    "colon": (4, '<circle cx="2" cy="4.8" r="1.15" fill="C" stroke="none"/>'
                 '<circle cx="2" cy="10.6" r="1.15" fill="C" stroke="none"/>'),
    "slash": (7, '<path d="M5.8 1.4 L1.2 12.6"/>'),
    "-": (7, '<path d="M1.3 7.5 L5.7 7.5"/>'),
    "percent": (12, '<circle cx="3.1" cy="3.7" r="2" fill="none"/>'
                    '<circle cx="8.9" cy="10.3" r="2" fill="none"/>'
                    '<path d="M9.8 1.6 L2.2 12.4"/>'),
}



def svg(width, body, colour):
    body = body.replace('"C"', '"%s"' % colour)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
            'viewBox="0 0 %d %d"><g fill="none" stroke="%s" stroke-width="%s" '
            'stroke-linecap="round" stroke-linejoin="round">%s</g></svg>\n'
            % (width, HEIGHT, width, HEIGHT, colour, STROKE, body))


def render(source, target, width):
    render_svg(source, width, HEIGHT, target)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(os.path.join(here, "..", ".."))
    for theme in sorted(THEMES):
        colour = colours(theme)["text"]
        out = os.path.join(data, "res", "MIREL", "quarn", "theme%d" % theme, "number")
        os.makedirs(out, exist_ok=True)
        for name, (width, body) in GLYPHS.items():
            render(svg(width, body, colour), os.path.join(out, name + ".png"), width)
    return 0


if __name__ == "__main__":
    sys.exit(main())
