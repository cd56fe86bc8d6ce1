#!/usr/bin/env python3
"""Writes the device information screens' resources: the about page and credits layouts into
the layout folders of theme1 (dark) and theme2 (light), the two fixed QR pictures of the
"url_qrcode" dialog and their small versions on the page into every theme (made with qrencode,
Debian package qrencode, from addresses of our own), the credit lines (z:\\credits.txt) and the
page's texts in English and simplified Chinese ("about_dev.ini").

Run from anywhere: python3 data/res-src/about/make_about.py
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from palette import THEMES, colours  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(HERE), "module_label"))
from make_module_label import hexcolour, layout_text, write_texts  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "res", "MIREL"))
W, H, TOP = 360, 480, 32
INI = "about_dev.ini"

# The two pages the fixed codes lead to: addresses of our own, on the documentation domain.
CODES = {"guide": "https://example.org/player/guide",
         "community": "https://example.org/player/community"}

TEXTS = {INI: {
    "title": ("About", "关于本机"),
    # Each label is followed by its value on the page; two blanks keep them apart (and stay
    # invisible where the label stands alone, as the QR dialog's title).
    "serial_number": ("Serial number  ", "序列号  "),
    "capacity": ("Capacity  ", "容量  "),
    "wifi_mac": ("Wi-Fi MAC  ", "Wi-Fi MAC  "),
    "orlo": ("Orlo digital audio player", "Orlo 数字音频播放器"),
    "attention": ("Scan a code to open the guide or the community.",
                  "扫描二维码查看使用指南或社区。"),
    "guide": ("Guide", "指南"),
    "community": ("Community", "社区"),
}}

# Libraries and fonts the program uses, with their licences.
CREDITS = """Credits

Graphics and input
SDL2 - zlib licence
FreeType - FreeType licence
libpng - libpng licence
libjpeg-turbo - IJG and BSD licences
librsvg - LGPL 2.1 (pictures at build time)

Sound and tags
FFmpeg - LGPL 2.1
TagLib - LGPL 2.1 and MPL 1.1

Data and network
SQLite - public domain
cJSON - MIT licence
libcurl - curl licence
Nettle - LGPL 3
OpenSSL - Apache 2.0
zlib - zlib licence

QR codes
libqrencode - LGPL 2.1

Fonts
Noto Sans - SIL Open Font Licence
WenQuanYi Micro Hei - Apache 2.0
Nanum - SIL Open Font Licence

Tests
GoogleTest - BSD 3-clause
Google Benchmark - Apache 2.0
"""


def qr_picture(text, target, pixels):
    subprocess.run(["qrencode", "-t", "PNG", "-l", "H", "-m", "3", "-s", str(pixels), "-o",
                    target, text], check=True)


def draw_pictures(theme):
    out = os.path.join(ROOT, "quarn", "theme%d" % theme, "about")
    os.makedirs(out, exist_ok=True)
    for name, text in CODES.items():
        qr_picture(text, os.path.join(out, "%s.png" % name), 5)
        qr_picture(text, os.path.join(out, "%s_s.png" % name), 2)


def text(name, x, y, w, h, size, colour, key=None, kind="left"):
    node = {"name": name}
    if key:
        node.update({"ini": INI, "text": key})
    node.update({"type": kind, "color": hexcolour(colour), "x": x, "y": y, "w": w, "h": h,
                 "size": size, "textview": True})
    return ("textview", node)


def image(name, paths, x, y, w, h):
    return ("imageview", {"name": name, "img_path": paths, "x": x, "y": y, "w": w, "h": h,
                          "imageview": True})


def about_page(c):
    # Labels stand hidden: the code writes each value after its label's text.
    def label(name, key):
        node = text(name, 0, 0, 0, 0, 15, c["text"], key)
        del node[1]["textview"]  # the kind key closes a node: "visible" goes before it
        node[1].update({"visible": "hide", "textview": True})
        return node
    line = c["text"]
    soft = c["text_secondary"]
    children = [
        image("about_dev_iv_back", ["settings\\back.png"], 12, 12, 24, 24),
        text("about_dev_tv_title", 48, 4, 296, 40, 19, line, "title"),
        image("about_dev_iv_icon", ["settings\\about.png"], 156, 56, 48, 48),
        text("about_dev_tv_model", 16, 112, 328, 30, 20, line, None, "center"),
        text("about_dev_tv_orlo", 16, 140, 328, 24, 13, soft, "orlo", "center"),
        label("about_dev_tv_serial_number", "serial_number"),
        text("about_dev_tv_serial_number_attr", 24, 172, 312, 30, 16, c["accent_text"]),
        label("about_dev_tv_capacity", "capacity"),
        text("about_dev_tv_capacity_val", 24, 202, 312, 30, 16, line),
        label("about_dev_tv_wifi_mac", "wifi_mac"),
        text("about_dev_tv_wifi_mac_val", 24, 232, 312, 30, 16, line),
        text("about_dev_tv_buildtime", 24, 262, 312, 26, 13, soft),
        image("about_dev_iv_microblog", ["about\\guide_s.png"], 72, 300, 86, 86),
        image("about_dev_iv_post_bar", ["about\\community_s.png"], 202, 300, 86, 86),
        text("about_dev_iv_microblog_zoom", 56, 386, 118, 22, 13, soft, "guide", "center"),
        text("about_dev_iv_post_bar_zoom", 186, 386, 118, 22, 13, soft, "community", "center"),
        text("about_dev_tv_attention", 16, 410, 328, 36, 13, soft, "attention", "center"),
    ]
    # Under the status bar, which the page carries over its top.
    for _, node in children:
        node["y"] += TOP
    return {"children": children, "name": "vg_about_dev_orlo", "type": "wmt_view",
            "wmtview_x": 0, "wmtview_y": 0, "wmtview_w": W, "wmtview_h": H,
            "x": 0, "y": 0, "w": W, "h": H, "zorder": 120,
            # Swiped to the right past the edge, the page closes.
            "scroll_min_x": 0, "scroll_max_x": W,
            "color": hexcolour(c["background"]), "viewgroup": True}


def staff_page():
    return {"children": [image("staff_iv_fire", [], 0, 0, W, H)],
            "name": "vg_staff_orlo", "type": "wmt_view",
            "wmtview_x": 0, "wmtview_y": 0, "wmtview_w": W, "wmtview_h": H,
            "x": 0, "y": 0, "w": W, "h": H, "zorder": 900, "color": "0x000000",
            "viewgroup": True}


def main():
    for theme in THEMES:
        draw_pictures(theme)
    for theme in (1, 2):
        folder = os.path.join(ROOT, "layout", "theme%d" % theme)
        for name, root in (("orlo_about_dev.view", about_page(colours(theme))),
                           ("orlo_staff.view", staff_page())):
            with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                f.write(layout_text(root))
    with open(os.path.join(ROOT, "credits.txt"), "w", encoding="utf-8") as f:
        f.write(CREDITS)
    write_texts(TEXTS)
    return 0


if __name__ == "__main__":
    sys.exit(main())
