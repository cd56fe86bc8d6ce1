#!/usr/bin/env python3
"""Draws the pictures of the list pages' title bar, scrollbar and A-Z letter view for the six
built-in themes (res/MIREL/quarn/theme<n>/listview/) and writes their layouts into theme 1's
layout folder (res/MIREL/layout/theme1/):

  back.png, close.png, folder.png, list_type.png, list_type_f.png, settings.png, settings_f.png
                       the title bar's icons (24 px; "_f" the focused form)
  thumb.png            the scrollbar's thumb (its top part of thumb length is drawn)
  track.png            the scrollbar's track
  letter_track.png     the track of the letter handle (letter mode)
  a_z.png              the plate of the A-Z letter view

  orlo_sub_back.view, orlo_sub_back_short.view     the title bar, with and without a second line
  vg_listview_scrollbar.view, vg_listview_scrollbar_fm.view, vg_listview_scrollbar_record.view
  vg_listview_a_z.view

Colours come from ../palette.py (checked first). SVG rendered with rsvg-convert (Debian:
librsvg2-bin).

    data/res-src/listview/make_list_chrome.py [DATA_DIR]
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, HERE)
from make_row_icons import draw_all  # noqa: E402
from palette import colours  # noqa: E402
from svg_render import render  # noqa: E402

TRACK_H = 312  # 26 letters of 12 px: the letter handle's positions
TITLE_Y, TITLE_H = 32, 56
TEXT_X = 72  # the texts start after the back arrow and the folder icon


def stroke(c, w=2):
    return 'fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" ' \
           'stroke-linejoin="round"' % (c, w)


ICONS = {
    "back": '<path d="M15 5l-7 7 7 7"/>',
    "close": '<path d="M6 6l12 12M18 6L6 18"/>',
    "folder": '<path d="M3 6h6l2 2h10v11H3z"/>',
    "list_type": '<path d="M8 6h12M8 12h12M8 18h12"/><circle cx="4" cy="6" r="1"/>'
                 '<circle cx="4" cy="12" r="1"/><circle cx="4" cy="18" r="1"/>',
    "settings": '<circle cx="12" cy="12" r="3"/><path d="M12 2v3M12 19v3M2 12h3M19 12h3'
                'M4.9 4.9l2.1 2.1M17 17l2.1 2.1M4.9 19.1L7 17M17 7l2.1-2.1"/>',
}


def draw_theme(folder, c):
    def out(name):
        return os.path.join(folder, name)
    for name, body in ICONS.items():
        render(24, 24, '<g %s>%s</g>' % (stroke(c["text"]), body), out(name + ".png"))
        if name in ("list_type", "settings"):
            render(24, 24, '<g %s>%s</g>' % (stroke(c["accent_text"]), body), out(name + "_f.png"))
    render(4, TRACK_H, '<rect width="4" height="%d" rx="2" fill="%s"/>' % (TRACK_H, c["accent_text"]),
           out("thumb.png"))
    render(4, TRACK_H, '<rect width="4" height="%d" rx="2" fill="%s" fill-opacity="0.35"/>'
           % (TRACK_H, c["line"]), out("track.png"))
    render(16, TRACK_H, '<rect width="16" height="%d" rx="8" fill="%s" fill-opacity="0.8"/>'
           % (TRACK_H, c["surface"]), out("letter_track.png"))
    # Opaque: the letter view's layer is composed over the list as it stands.
    render(96, 96, '<rect width="96" height="96" fill="%s"/><rect x="1" y="1" width="94" height="94" '
           'fill="none" stroke="%s" stroke-width="2"/>' % (c["surface"], c["line"]), out("a_z.png"))


# Layouts: JSON with repeated keys (a view group holds several views of one kind), so they are
# written from lists of (key, value) pairs.
def obj(pairs, indent=2, level=1):
    pad = " " * (indent * level)
    lines = []
    for k, v in pairs:
        text = obj(v, indent, level + 1) if isinstance(v, list) else json.dumps(v, ensure_ascii=False)
        lines.append('%s"%s": %s' % (pad, k, text))
    return "{\n" + ",\n".join(lines) + "\n" + " " * (indent * (level - 1)) + "}"


def hide(pairs, hidden):
    return pairs[:-1] + [("visible", "hide")] + pairs[-1:] if hidden else pairs


def image(name, x, y, w, h, *paths, hidden=False):
    return ("imageview", hide([("name", name)] + [("img_path", "listview\\" + p) for p in paths] +
                              [("x", x), ("y", y), ("w", w), ("h", h), ("imageview", True)], hidden))


def text(name, x, y, w, h, size, colour, kind="left", hidden=False):
    return ("textview", hide([("name", name), ("type", kind), ("color", colour), ("x", x), ("y", y),
                              ("w", w), ("h", h), ("size", size), ("textview", True)], hidden))


def group(name, children, x, y, w, h, z, colour=None, extra=()):
    pairs = list(children) + [("name", name), ("type", "wmt_view"), ("wmtview_x", x),
                              ("wmtview_y", y), ("wmtview_w", w), ("wmtview_h", h),
                              ("zorder", z), ("x", 0), ("y", 0), ("w", w), ("h", h)]
    pairs += list(extra)
    if colour:
        pairs.append(("color", colour))
    pairs.append(("viewgroup", True))
    return obj([("viewgroup", pairs), ("add_layout", True)]) + "\n"


def title_bar(short, c):
    hexc = lambda v: "0x" + v.lstrip("#").upper()  # noqa: E731
    # Shown by list kind: the folder, close, list-type and settings icons; the title (or, over
    # an album, the first line) once its text is known.
    children = [
        image("sub_back_iv_back", 8, TITLE_Y + 16, 24, 24, "back.png"),
        image("sub_back_iv_folder", 40, TITLE_Y + 16, 24, 24, "folder.png", hidden=True),
        image("sub_back_iv_close", 328, TITLE_Y + 16, 24, 24, "close.png", hidden=True),
        image("sub_back_iv_list_type", 328, TITLE_Y + 16, 24, 24, "list_type.png", "list_type_f.png", hidden=True),
        image("sub_back_iv_set", 328, TITLE_Y + 16, 24, 24, "settings.png", "settings_f.png", hidden=True),
    ]
    if short:
        children.append(text("sub_back_tv_title", TEXT_X, TITLE_Y + 14, 320 - TEXT_X, 28, 20, hexc(c["text"]), hidden=True))
    else:
        children += [
            text("sub_back_tv_title", TEXT_X, TITLE_Y + 4, 320 - TEXT_X, 26, 18, hexc(c["text"]), hidden=True),
            text("sub_back_tv_1_line", TEXT_X, TITLE_Y + 4, 320 - TEXT_X, 26, 18, hexc(c["text"]), hidden=True),
            text("sub_back_tv_2_line", TEXT_X, TITLE_Y + 30, 320 - TEXT_X, 20, 13, hexc(c["text_secondary"])),
        ]
    # The layer starts at the top of the screen: its status bar is drawn over its first rows.
    return group("vg_sub_back_orlo", children, 0, 0, 360, TITLE_Y + TITLE_H, 30, hexc(c["background"]))


# The layer is as wide as the letter handle; outside letter mode the code narrows it to the
# track. The thumb travels from the top of the track (scroll_min_y).
def scrollbar(y, h):
    children = [image("scrollbar_iv_back", 0, 0, 16, h)]
    extra = [("img_path", "listview\\thumb.png"), ("img_path", "listview\\letter_track.png"),
             ("background_path", "listview\\track.png"), ("scroll_min_y", y), ("scroll_max_y", y + h)]
    return group("vg_listview_scrollbar_orlo", children, 360 - 16 - 3, y, 16, h, 40, None, extra)


def a_z(c):
    hexc = lambda v: "0x" + v.lstrip("#").upper()  # noqa: E731
    children = [image("listview_iv_a_z", 0, 0, 96, 96, "a_z.png"),
                text("listview_tv_a_z", 0, 24, 96, 48, 40, hexc(c["accent_text"]), "center")]
    return group("vg_listview_a_z_orlo", children, 132, 192, 96, 96, 50)


def write_layouts(folder, c):
    files = {
        "orlo_sub_back.view": title_bar(False, c),
        "orlo_sub_back_short.view": title_bar(True, c),
        "vg_listview_scrollbar.view": scrollbar(88 + 40, TRACK_H),
        "vg_listview_scrollbar_fm.view": scrollbar(88 + 40, TRACK_H),
        "vg_listview_scrollbar_record.view": scrollbar(88 + 40, 240),
        "vg_listview_a_z.view": a_z(c),
    }
    for name, body in files.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(body)


def main():
    data = draw_all(draw_theme, sys.argv)
    write_layouts(os.path.join(data, "res", "MIREL", "layout", "theme1"), colours(1))


if __name__ == "__main__":
    main()
