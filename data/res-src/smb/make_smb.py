#!/usr/bin/env python3
"""Writes the network shares' resources: the server picture of every theme
(z:\\quarn\\themeN\\smb\\), the server list "vg_listview_smb.listview" and the share list
"vg_listview_share.listview" (theme1's "listview" folder), the login screen "orlo_smb_login.view"
(theme1), the "search" dialog (theme1's "dialog" folder, which make_dialogs.py leaves to this
script) and their texts in English and simplified Chinese.

Run from anywhere: python3 data/res-src/smb/make_smb.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from palette import THEMES, check, colours  # noqa: E402
from svg_render import render  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "module_label"))
from make_module_label import hexcolour, layout_text, write_texts  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "text_entry"))
from make_text_entry import progress, two_field  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "bluetooth"))
from make_bluetooth import write  # noqa: E402
from make_bluetooth import text as bt_text  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "play_settings"))
from make_play_settings import image  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "res", "MIREL"))
W, H = 360, 480
STATUS_H, TITLE_H, ROW_H = 32, 56, 64
ICON = 24
LISTS = "explorer.ini"

TEXTS = {
    LISTS: {
        "search": ("Search for servers", "搜索服务器"),
        "smb": ("Network shares", "网络共享"),
        "share": ("Shared folders", "共享文件夹"),
        "searching": ("Searching for servers…", "正在搜索服务器…"),
    },
    "wifi.ini": {
        "net_smb": ("Network shares", "网络共享"),
        "smb_login_title": ("Sign in to the server", "登录服务器"),
    },
}

# A small server: two stacked units with their lights, line-drawn like the other icons.
SERVER = ('<g fill="none" stroke="%s" stroke-width="2" stroke-linecap="round" '
          'stroke-linejoin="round"><rect x="3.5" y="4" width="17" height="7" rx="2"/>'
          '<rect x="3.5" y="13" width="17" height="7" rx="2"/>'
          '<path d="M7.5 7.5h.01M7.5 16.5h.01M11.5 7.5h5M11.5 16.5h5"/></g>')


def draw_theme(theme):
    c = colours(theme)
    out = os.path.join(ROOT, "quarn", "theme%d" % theme, "smb")
    os.makedirs(out, exist_ok=True)
    render(ICON, ICON, SERVER % c["icon"], os.path.join(out, "server.png"))


def text(name, x, y, w, h, size, colour, key=None, kind="left", ini=LISTS):
    return bt_text(name, x, y, w, h, size, colour, key, kind, ini)


def list_layout(name, views, c):
    template = {"children": views, "name": "vg_listview_item_" + name[len("vg_listview_"):],
                "x": 0, "y": 0, "w": W, "h": ROW_H, "part": 1, "visible": "hide", "viewgroup": True}
    top = STATUS_H + TITLE_H
    height = H - top
    root = {"children": [("viewgroup", template)], "name": name, "x": 0, "y": 0, "w": W,
            "h": height, "wmtview_x": 0, "wmtview_y": top, "wmtview_w": W, "wmtview_h": height,
            "flag": "v_scroll", "scroll_min_x": 0, "scroll_max_x": W, "scroll_min_y": -(height // 3),
            "scroll_max_y": 0, "zorder": 10, "color": hexcolour(c["background"]), "viewgroup": True}
    return layout_text(root)


def server_list(c):
    p = "listview_smb_"
    return list_layout("vg_listview_smb", [
        image(p + "iv_cover", 16, (ROW_H - ICON) // 2, ICON, ICON, ["icons\\search.png", "smb\\server.png"]),
        text(p + "tv_title", 56, 10, W - 72, 24, 16, c["text"]),
        text(p + "tv_count", 56, 36, W - 72, 20, 13, c["text_secondary"]),
        image(p + "iv_line", 16, ROW_H - 1, W - 32, 1, ["settings\\line.png"]),
    ], c)


def share_list(c):
    p = "listview_share_"
    return list_layout("vg_listview_share", [
        image(p + "iv_cover", 16, (ROW_H - ICON) // 2, ICON, ICON, ["icons\\folder.png"]),
        text(p + "tv_title", 56, 20, W - 72, 24, 16, c["text"]),
        image(p + "iv_line", 16, ROW_H - 1, W - 32, 1, ["settings\\line.png"]),
    ], c)


def search_dialog(c):
    root = progress("search", "tv_search", "searching", c)
    # The progress card reads its text from the Wi-Fi texts; the search text is the explorer's.
    for kind, node in root["children"]:
        if node.get("name") == "tv_search":
            node["ini"] = LISTS
    return root


def login_screen(c):
    return two_field("smb_login", "vg_smb_login_orlo", "smb_login_title", "smb_login_iv_cursor_user",
                     "user_input", "entry_login", c)


def write_layouts():
    c = colours(1)
    folder = os.path.join(ROOT, "layout", "theme1")
    write(os.path.join(folder, "listview", "vg_listview_smb.listview"), server_list(c))
    write(os.path.join(folder, "listview", "vg_listview_share.listview"), share_list(c))
    write(os.path.join(folder, "orlo_smb_login.view"), layout_text(login_screen(c)))
    write(os.path.join(folder, "dialog", "search.dlg"), layout_text(search_dialog(c)))


def main():
    check()
    for theme in THEMES:
        draw_theme(theme)
    write_layouts()
    write_texts(TEXTS)
    return 0


if __name__ == "__main__":
    sys.exit(main())
