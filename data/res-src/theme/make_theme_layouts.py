#!/usr/bin/env python3
"""Writes the layouts and dialogs of themes 3 to 6 (z:\\layout\\theme<n>\\) from the ones of the
first two themes, with every colour taken from the theme's own palette.

The screen scripts write themes 1 and 2, both drawn in the dark base with the blue accent. Every
colour in those files is a colour of that palette, so each one stands for a role (background,
text, accent …); here each is replaced by the same role's colour in the target theme. Files are
read as text: layout files repeat their keys, which a JSON round trip would lose.

Which file a theme starts from: theme 2's own copy where theme 2 differs in form from theme 1
(the status bar of the wide battery, the bar-form volume dialog, which every later theme shares),
otherwise theme 1's. A theme keeps only the files that differ from what the layout engine would
fall back to (its theme 2, then theme 1 file); the rest it shares. Some screens keep their own
look in every theme (the credits fire, the picture viewer, the screen saver): they are shared.

Run after any screen script that writes layouts, from anywhere:
    python3 data/res-src/theme/make_theme_layouts.py
"""
import os
import re
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from palette import THEMES, check, colours, is_dark  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "res", "MIREL", "layout"))
SOURCE_THEME = 1
SECOND_THEME = 2
TARGETS = [t for t in sorted(THEMES) if t > SECOND_THEME]

# Files theme 2 holds in its own form, which the later themes follow.
FROM_SECOND = {"topbar.view", "dialog/volume.dlg"}
# Screens with a look of their own, the same in every theme.
SHARED = {"orlo_staff.view", "orlo_gallery.view", "orlo_screensavers.view"}

# Colours of the source files that are no palette entry, with what they stand for in each base.
EXTRA = {
    "#15181D": {"dark": "#15181D", "light": "background_end"},  # the page behind the layers
    "#2C2F36": {"dark": "plate", "light": "panel"},             # button and field plates
    "#55585E": {"dark": "#55585E", "light": "#A9A59D"},         # a row that cannot be chosen
    "#000000": {"dark": "#000000", "light": "background"},      # pages laid on black
}

# The status bar shows the screen beneath it, which is black where no page reaches its rows (the
# library pages): a light theme's bar lies on the page colour instead, so its dark signs show.
STATUS_BAR = ("topbar.view", '"name": "vg_topbar_bg",')

COLOUR = re.compile(r'"0x([0-9A-Fa-f]{6})"')


def role_map(theme):
    """Source colour -> the target theme's colour."""
    source, target = colours(SOURCE_THEME), colours(theme)
    base = "dark" if is_dark(theme) else "light"
    mapping = {}
    for role, value in source.items():
        if not value.startswith("#"):
            continue
        key = value.upper()
        wanted = target[role].upper()
        if key in mapping and mapping[key] != wanted:
            raise SystemExit("colour %s stands for two roles in theme %d" % (key, theme))
        mapping[key] = wanted
    for key, by_base in EXTRA.items():
        wanted = by_base[base]
        mapping[key] = (wanted if wanted.startswith("#") else target[wanted]).upper()
    return mapping


def recolour(text, mapping, path):
    def swap(match):
        key = "#" + match.group(1).upper()
        if key not in mapping:
            raise SystemExit("%s: colour %s belongs to no palette role" % (path, key))
        return '"0x%s"' % mapping[key][1:]
    return COLOUR.sub(swap, text)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def layout_files(folder):
    for here, _, names in os.walk(folder):
        for name in names:
            full = os.path.join(here, name)
            yield os.path.relpath(full, folder).replace(os.sep, "/")


def source_of(rel):
    second = os.path.join(ROOT, "theme%d" % SECOND_THEME, rel)
    if rel in FROM_SECOND and os.path.exists(second):
        return second
    return os.path.join(ROOT, "theme%d" % SOURCE_THEME, rel)


def fallback_text(rel):
    """What the layout engine reads for a file the theme lacks."""
    for theme in (SECOND_THEME, SOURCE_THEME):
        path = os.path.join(ROOT, "theme%d" % theme, rel)
        if os.path.exists(path):
            return read(path)
    return None


def main():
    check()
    first = os.path.join(ROOT, "theme%d" % SOURCE_THEME)
    rels = sorted(set(layout_files(first)) | FROM_SECOND)
    for theme in TARGETS:
        mapping = role_map(theme)
        out = os.path.join(ROOT, "theme%d" % theme)
        shutil.rmtree(out, ignore_errors=True)
        written = 0
        for rel in rels:
            if rel in SHARED or not rel.endswith((".view", ".dlg", ".listview", ".json")):
                continue
            src = source_of(rel)
            if not os.path.exists(src):
                continue
            text = recolour(read(src), mapping, src)
            if rel == STATUS_BAR[0] and not is_dark(theme):
                text = text.replace(STATUS_BAR[1], '%s\n      "color": "0x%s",' % (
                    STATUS_BAR[1], colours(theme)["background"][1:]), 1)
            if text == fallback_text(rel):
                continue
            path = os.path.join(out, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            written += 1
        print("theme%d: %d layout files" % (theme, written))
    return 0


if __name__ == "__main__":
    sys.exit(main())
