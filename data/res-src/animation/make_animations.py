#!/usr/bin/env python3
"""Draws the boot and shutdown animations: full 360 x 480 frames and the config.ini that lists
them, for the folders "ch" and "en" of res/MIREL/quarn/boot_animation/ and shutdown_animation/.
The pictures carry no words, so both languages show the same frames.

Boot: a ring of short bars around the middle of the screen rises bar by bar, settles into a
still level pattern, and a play sign fades in at its centre. Shutdown: the ring folds back
bar by bar and the screen fades to black. The player shows a frame every 50 ms plus the
decode time, so 24 frames last about one and a half seconds.

Colours come from ../palette.py (theme 1, the default look). Frames are SVG rendered with
rsvg-convert (Debian: librsvg2-bin):

    data/res-src/animation/make_animations.py [DATA_DIR]   (default: the data/ folder above)
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from palette import colours  # noqa: E402
from svg_render import render  # noqa: E402

W, H = 360, 480
CX, CY = 180, 220
BARS = 28
INNER = 58
BOOT_FRAMES = 24
SHUTDOWN_FRAMES = 18
LANGUAGES = ["ch", "en"]


def ease(t):
    t = min(max(t, 0.0), 1.0)
    return t * t * (3 - 2 * t)


def bar_length(k):
    # A still level pattern: two soft peaks around the ring.
    return 10 + 16 * (0.5 + 0.5 * math.cos(2 * math.pi * 2 * k / BARS)) ** 1.5


def mix(a, b, t):
    pa = [int(a[i:i + 2], 16) for i in (1, 3, 5)]
    pb = [int(b[i:i + 2], 16) for i in (1, 3, 5)]
    return "#%02X%02X%02X" % tuple(round(x + (y - x) * t) for x, y in zip(pa, pb))


def ring(grow, colour, opacity, turn):
    """The bars, bar k grown to grow(k) of its length (0..1)."""
    out = []
    for k in range(BARS):
        g = grow(k)
        if g <= 0.01:
            continue
        a = 2 * math.pi * k / BARS - math.pi / 2 + turn
        r1, r2 = INNER, INNER + bar_length(k) * g
        out.append('<path d="M%.2f %.2f L%.2f %.2f"/>' % (
            CX + r1 * math.cos(a), CY + r1 * math.sin(a),
            CX + r2 * math.cos(a), CY + r2 * math.sin(a)))
    return ('<g stroke="%s" stroke-opacity="%.3f" stroke-width="4" stroke-linecap="round">%s</g>'
            % (colour, opacity, "".join(out)))


def play_sign(colour, opacity, scale):
    s = 18 * scale
    return ('<path d="M%.2f %.2f L%.2f %.2f L%.2f %.2f Z" fill="%s" fill-opacity="%.3f" '
            'stroke="%s" stroke-opacity="%.3f" stroke-width="3" stroke-linejoin="round"/>'
            % (CX - s * 0.4, CY - s * 0.7, CX + s * 0.8, CY, CX - s * 0.4, CY + s * 0.7,
               colour, opacity, colour, opacity))


def backdrop(colour, glow, glow_opacity):
    return ('<defs><radialGradient id="glow" cx="%d" cy="%d" r="170" '
            'gradientUnits="userSpaceOnUse"><stop offset="0" stop-color="%s" '
            'stop-opacity="%.3f"/><stop offset="1" stop-color="%s" stop-opacity="0"/>'
            '</radialGradient></defs><rect width="%d" height="%d" fill="%s"/>'
            '<rect width="%d" height="%d" fill="url(#glow)"/>'
            % (CX, CY, glow, glow_opacity, glow, W, H, colour, W, H))


def boot_frame(i, c):
    t = i / (BOOT_FRAMES - 1)
    rise = t / 0.7  # the bars rise over the first 70 % of the animation

    def grow(k):  # bar k starts after 60 % of the rise times k / BARS, and takes 40 % of it
        return ease((rise - 0.6 * k / BARS) / 0.4)

    sign = ease((t - 0.55) / 0.45)
    return (backdrop(c["background"], c["accent_text"], 0.18 * ease(t / 0.6))
            + ring(grow, c["accent_text"], 1.0, -0.35 * (1 - ease(t)))
            + play_sign(c["text"], sign, 0.7 + 0.3 * sign))


def shutdown_frame(i, c):
    t = i / (SHUTDOWN_FRAMES - 1)

    def grow(k):
        return 1 - ease((t / 0.75 - 0.6 * (BARS - 1 - k) / BARS) / 0.4)

    fade = ease((t - 0.45) / 0.55)
    sign = 1 - ease(t / 0.35)
    return (backdrop(mix(c["background"], "#000000", fade), c["accent_text"], 0.18 * (1 - fade))
            + ring(grow, c["accent_text"], 1 - 0.5 * fade, 0.35 * ease(t))
            + play_sign(c["text"], sign, 0.7 + 0.3 * sign))


def write_animation(data, folder, frame, count):
    c = colours(1)
    for language in LANGUAGES:
        out = os.path.join(data, "res", "MIREL", "quarn", folder, language)
        os.makedirs(out, exist_ok=True)
        names = []
        for i in range(count):
            name = "%02d.png" % i
            render(W, H, frame(i, c), os.path.join(out, name))
            names.append(name)
        with open(os.path.join(out, "config.ini"), "w", newline="\r\n") as f:
            f.write("\n".join(names) + "\n")


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(os.path.join(HERE, "..", ".."))
    write_animation(data, "boot_animation", boot_frame, BOOT_FRAMES)
    write_animation(data, "shutdown_animation", shutdown_frame, SHUTDOWN_FRAMES)
    return 0


if __name__ == "__main__":
    sys.exit(main())
