#!/usr/bin/env python3
"""Writes the resources of text entry: the keyboard element "orlo_keyboard.view", the five entry
screens (manual network entry, Wi-Fi password, streaming login, playlist name, preset name), the
dialogs that follow them (login and logout progress, the logout question, the connecting
progress and the notices of a missing or short field), the text cursor and the show/hide icons
of every theme, and their texts in English and simplified Chinese.

The screens keep their fields in the upper half: the keyboard covers the lower 222 rows. A
field is a plate with its text view and its cursor as siblings, so the cursor moves in the text
view's coordinates.

Run from anywhere: python3 data/res-src/text_entry/make_text_entry.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from palette import THEMES, check, colours  # noqa: E402
from svg_render import render  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(HERE), "module_label"))
from make_module_label import hexcolour, layout_text, write_texts  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(HERE), "settings"))
from make_settings import write  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "res", "MIREL"))
W, H = 360, 480
STATUS_H = 32
KEYBOARD_H = 222
PAD = 16
FIELD_H = 44
CARD_W = 312
WIFI = "wifi.ini"
SCREEN_Z = 600  # over the module and label bars (500), under the status bar
KEYBOARD_Z = 610

TEXTS = {
    WIFI: {
        "manual_ssid_title": ("Add a network", "添加网络"),
        "wifi_password_hint": ("Enter the password of this network", "请输入此网络的密码"),
        "login_title": ("Log in to your account", "登录您的账户"),
        "entry_connect": ("Connect", "连接"),
        "entry_login": ("Log in", "登录"),
        "entry_ok": ("OK", "确定"),
        "entry_cancel": ("Cancel", "取消"),
        "logining": ("Logging in…", "正在登录…"),
        "login_outing": ("Logging out…", "正在退出登录…"),
        "login_out_ask": ("Log out of this account?", "退出此账户的登录？"),
        "login_out_yes": ("Log out", "退出登录"),
        "login_fail": ("Login failed", "登录失败"),
        "wifi_connecting": ("Connecting…", "正在连接…"),
        "connect_ok": ("Connected", "已连接"),
        "connect_fail": ("Could not connect", "连接失败"),
        "ssid_empty": ("Enter the network name", "请输入网络名称"),
        "user_empty": ("Enter the user name", "请输入用户名"),
        "password_empty": ("Enter the password", "请输入密码"),
        "password_short": ("The password needs at least 8 characters", "密码至少需要 8 个字符"),
        "name_empty": ("Enter a name", "请输入名称"),
        "max_count": ("The text is too long", "输入内容过长"),
    },
    "vsef.ini": {
        "vsef_title": ("Save the sound preset", "保存音效"),
    },
}


# ---- Pictures -------------------------------------------------------------------------------

EYE = ('<path d="M2 12 C5 6.5 8.5 4.5 12 4.5 C15.5 4.5 19 6.5 22 12 C19 17.5 15.5 19.5 12 19.5 '
       'C8.5 19.5 5 17.5 2 12 Z" fill="none" stroke="%s" stroke-width="2" '
       'stroke-linejoin="round"/><circle cx="12" cy="12" r="3" fill="none" stroke="%s" '
       'stroke-width="2"/>')
SLASH = '<path d="M4 4 L20 20" stroke="%s" stroke-width="2" stroke-linecap="round"/>'


def draw_pictures(theme):
    c = colours(theme)
    out = os.path.join(ROOT, "quarn", "theme%d" % theme, "text_entry")
    os.makedirs(out, exist_ok=True)
    ink = c["text_secondary"]
    render(2, 24, '<rect width="2" height="24" fill="%s"/>' % c["accent_text"],
           os.path.join(out, "cursor.png"))
    render(24, 24, EYE % (ink, ink), os.path.join(out, "shown.png"))
    render(24, 24, EYE % (ink, ink) + SLASH % ink, os.path.join(out, "hidden.png"))


# ---- Layouts --------------------------------------------------------------------------------

def text(name, x, y, w, h, size, colour, key=None, ini=WIFI, kind="center"):
    node = {"name": name}
    if key:
        node.update({"ini": ini, "text": key})
    node.update({"type": kind, "color": hexcolour(colour), "x": x, "y": y, "w": w, "h": h,
                  "size": size, "textview": True})
    return ("textview", node)


def image(name, paths, x, y, w, h, hidden=False):
    node = {"name": name, "img_path": paths, "x": x, "y": y, "w": w, "h": h}
    if hidden:
        node["visible"] = "hide"
    node["imageview"] = True
    return ("imageview", node)


def plate(name, y, c):
    return ("viewgroup", {"children": [], "name": name, "x": PAD, "y": y, "w": W - 2 * PAD,
                          "h": FIELD_H, "color": hexcolour(c["surface"]), "viewgroup": True})


def field(prefix, part, tv, cursor, y, c, placeholder=None, ini=WIFI, icon=None):
    """A plate, its text view and its cursor; with `icon` the show/hide toggle at its right."""
    text_w = W - 2 * PAD - 24 - (32 if icon else 0)
    views = [plate("%s_vg_%s" % (prefix, part), y, c),
             text(tv, PAD + 12, y + 4, text_w, FIELD_H - 8, 16, c["text"], placeholder, ini,
                  "left"),
             image(cursor, ["text_entry\\cursor.png"], PAD + 12, y + 10, 2, 24, hidden=True)]
    if icon:
        views.append(image(icon, ["text_entry\\hidden.png", "text_entry\\shown.png"],
                           W - PAD - 36, y + 10, 24, 24))
    return views


def buttons(prefix, y, yes_key, c):
    half = (W - 2 * PAD - 8) // 2
    return [text(prefix + "_tv_no", PAD, y, half, FIELD_H, 16, c["text"], "entry_cancel"),
            text(prefix + "_tv_yes", PAD + half + 8, y, half, FIELD_H, 16, c["accent_text"],
                 yes_key)]


def screen(group, children, c):
    # Everything sits below the status bar, which stays over the screen; still clear of the
    # keyboard.
    for kind, node in children:
        node["y"] += STATUS_H
    return {"children": children, "name": group, "type": "wmt_view", "wmtview_x": 0,
            "wmtview_y": 0, "wmtview_w": W, "wmtview_h": H, "x": 0, "y": 0, "w": W, "h": H,
            "zorder": SCREEN_Z, "color": hexcolour(c["background"]), "viewgroup": True}


def two_field(prefix, group, title_key, user_cursor, user_placeholder, yes_key, c):
    return screen(group, [text(prefix + "_tv_title", PAD, 12, W - 2 * PAD, 40, 19, c["text"],
                               title_key)]
                  + field(prefix, "user", prefix + "_tv_user", user_cursor, 64, c,
                          user_placeholder)
                  + field(prefix, "password", prefix + "_tv_password",
                          prefix + "_iv_cursor_psk", 116, c, "password_input",
                          icon=prefix + "_iv_code_hide")
                  + buttons(prefix, 176, yes_key, c), c)


def wifi_password(c):
    p = "wifi_password"
    return screen("vg_wifi_password_orlo", [
        text(p + "_tv_hotspot", PAD, 12, W - 2 * PAD, 40, 19, c["text"]),
        text(p + "_tv_hint", PAD, 52, W - 2 * PAD, 24, 13, c["text_secondary"],
             "wifi_password_hint")]
        + field(p, "password", p + "_tv_password", p + "_iv_cursor", 84, c, "password_input",
                icon=p + "_iv_code_hide")
        + buttons(p, 148, "entry_connect", c), c)


def name_screen(p, group, title, placeholder, c):
    title_ini, title_key = title
    ini, key = placeholder
    views = [text(p + "_tv_title", PAD, 12, W - 2 * PAD, 40, 19, c["text"], title_key, title_ini)]
    views += field(p, "name", p + "_tv_name", p + "_iv_cursor", 72, c, key, ini)
    # A name is never a secret: the toggle is there but not shown.
    views.append(image(p + "_iv_code_hide", ["text_entry\\hidden.png", "text_entry\\shown.png"],
                       W - PAD - 36, 82, 24, 24, hidden=True))
    views += buttons(p, 136, "entry_ok", c)
    return screen(group, views, c)


def keyboard(c):
    return {"children": [], "name": "vg_keyboard_orlo", "type": "wmt_view", "wmtview_x": 0,
            "wmtview_y": H - KEYBOARD_H, "wmtview_w": W, "wmtview_h": KEYBOARD_H, "x": 0,
            "y": 0, "w": W, "h": KEYBOARD_H, "zorder": KEYBOARD_Z,
            "color": hexcolour(c["panel"]), "viewgroup": True}


# ---- Dialogs --------------------------------------------------------------------------------

def card(name, h, children, c):
    frame = [("viewgroup", {"children": [], "name": "dialog_%s_vg_line_%s" % (name, side),
                            "x": x, "y": y, "w": fw, "h": fh, "color": hexcolour(c["line"]),
                            "viewgroup": True})
             for side, x, y, fw, fh in (("top", 0, 0, CARD_W, 1), ("bottom", 0, h - 1, CARD_W, 1),
                                        ("left", 0, 0, 1, h), ("right", CARD_W - 1, 0, 1, h))]
    return {"children": children + frame, "name": "vg_dialog_" + name, "type": "wmt_view",
            "wmtview_x": (W - CARD_W) // 2, "wmtview_y": (H - h) // 2, "wmtview_w": CARD_W,
            "wmtview_h": h, "x": 0, "y": 0, "w": CARD_W, "h": h,
            "color": hexcolour(c["surface"]), "viewgroup": True}


def progress(name, tv, key, c):
    body_w = CARD_W - 2 * PAD
    return card(name, 144, [image("dialog_%s_iv_icon" % name, ["dialog\\update_0.png"],
                                  (CARD_W - 40) // 2, 20, 40, 40),
                            text(tv, PAD, 72, body_w, 48, 16, c["text"], key)], c)


def notice(name, icon, c):
    body_w = CARD_W - 2 * PAD
    return card(name, 144, [image("dialog_%s_iv_icon" % name, ["icons\\%s.png" % icon],
                                  (CARD_W - 24) // 2, 20, 24, 24),
                            text("dialog_%s_tv_text" % name, PAD, 56, body_w, 64, 16, c["text"],
                                 name)], c)


def login_out(c):
    body_w = CARD_W - 2 * PAD
    half = (body_w - 8) // 2
    return card("login_out", 160, [
        text("login_out_tv_title", PAD, 20, body_w, 64, 17, c["text"], "login_out_ask"),
        text("login_out_tv_no", PAD, 100, half, FIELD_H, 16, c["text"], "entry_cancel"),
        text("login_out_tv_yes", PAD + half + 8, 100, half, FIELD_H, 16, c["accent_text"],
             "login_out_yes")], c)


NOTICES = {"ssid_empty": "wifi", "user_empty": "settings", "password_empty": "settings",
           "password_short": "settings", "name_empty": "list", "max_count": "list"}


def write_layouts():
    c = colours(1)
    folder = os.path.join(ROOT, "layout", "theme1")
    views = {
        "orlo_keyboard.view": keyboard(c),
        "orlo_manual_ssid.view": two_field("manual_ssid", "vg_manual_ssid_orlo",
                                           "manual_ssid_title", "manual_ssid_iv_cursor_user",
                                           "ssid_input", "entry_connect", c),
        "orlo_tidal_login.view": two_field("tidal_login", "vg_tidal_login_orlo", "login_title",
                                           "tidal_login_iv_cursor_user", "user_input",
                                           "entry_login", c),
        "orlo_wifi_password.view": wifi_password(c),
        "orlo_playlist_name.view": name_screen("playlist_name", "vg_playlist_name_orlo",
                                               ("m3u.ini", "create"), ("m3u.ini", "name_input"), c),
        "orlo_vsef_name.view": name_screen("vsef_name", "vg_vsef_name_orlo",
                                           ("vsef.ini", "vsef_title"), ("vsef.ini", "vsef_input"),
                                           c),
    }
    for name, root in views.items():
        write(os.path.join(folder, name), layout_text(root))
    dialogs = os.path.join(folder, "dialog")
    write(os.path.join(dialogs, "logining.dlg"),
          layout_text(progress("logining", "tv_logining", "logining", c)))
    write(os.path.join(dialogs, "login_outing.dlg"),
          layout_text(progress("login_outing", "tv_login_outing", "login_outing", c)))
    write(os.path.join(dialogs, "wifi_connecting.dlg"),
          layout_text(progress("wifi_connecting", "tv_wifi_connecting", "wifi_connecting", c)))
    write(os.path.join(dialogs, "login_out.dlg"), layout_text(login_out(c)))
    for name, icon in NOTICES.items():
        write(os.path.join(dialogs, name + ".dlg"), layout_text(notice(name, icon, c)))


def main():
    check()
    for theme in THEMES:
        draw_pictures(theme)
    write_layouts()
    write_texts(TEXTS)
    return 0


if __name__ == "__main__":
    sys.exit(main())
