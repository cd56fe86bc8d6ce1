#!/usr/bin/env python3
"""Writes the network screens' resources: the signal bars and the text cursor into every theme
(z:\\quarn\\themeN\\wifi\\); the Wi-Fi list layout "vg_listview_wifi.listview" (theme1's
"listview" folder), the network settings page "orlo_net_settings.view" and the DNS entry screen
"orlo_dns_set.view" (theme1 and theme2), the dialogs "net_info", "wifi_scan", "ol_warning",
"addr_fail" and "set_ok" (theme1's "dialog" folder); and the texts of "wifi.ini", in English and
simplified Chinese.

Run from anywhere: python3 data/res-src/wifi/make_wifi.py (make_dialogs.py leaves these dialogs
to this script).
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from palette import THEMES, check, colours  # noqa: E402
from svg_render import render  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "module_label"))
from make_module_label import hexcolour, layout_text, write_texts  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "play_settings"))
from make_play_settings import card, group, image  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "bluetooth"))
from make_bluetooth import body_w, write, OPTION_H, PAD, CARD_W  # noqa: E402
from make_bluetooth import text as bt_text  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "res", "MIREL"))
W, H = 360, 480
STATUS_H, TITLE_H, ROW_H = 32, 56, 56
ICON = 24
INI = "wifi.ini"

TEXTS = {
    INI: {
        # List rows.
        "wifi": ("Wi-Fi", "无线网络"), "info": ("Network information", "网络信息"),
        "manual_ssid": ("Add a network", "手动添加网络"), "wifi_scan": ("Search for networks", "搜索网络"),
        "dns_set": ("DNS server", "DNS 服务器"), "wifi_pair": ("Saved networks", "已保存的网络"),
        "wifi_unpair": ("Other networks", "其他网络"),
        # The network information dialog.
        "host_name": ("Device name", "设备名称"), "mac": ("MAC address", "MAC 地址"), "ip": ("IP address", "IP 地址"),
        "close": ("Close", "关闭"),
        # Notices.
        "scanning": ("Searching for networks…", "正在搜索网络…"),
        "ol_warning": ("The remote control app needs Bluetooth or Wi-Fi: turn one of them on.",
                       "遥控应用需要蓝牙或无线网络，请打开其中之一。"),
        "addr_fail": ("This address cannot be used", "该地址不可用"),
        "set_ok": ("DNS server set", "DNS 服务器已设置"),
        # The DNS screen.
        "dns_title": ("DNS server", "DNS 服务器"), "yes": ("OK", "确定"), "no": ("Cancel", "取消"),
        # The network settings page.
        "net_bt": ("Bluetooth", "蓝牙"), "net_wifi": ("Wi-Fi", "无线网络"),
        "net_dlna": ("DLNA renderer", "DLNA 播放"), "net_airplay": ("AirPlay receiver", "AirPlay 接收"),
        "net_orlolink": ("Remote control app", "遥控应用"),
    },
}



def text(name, x, y, w, h, size, colour, key=None, kind="left", ini=INI):
    return bt_text(name, x, y, w, h, size, colour, key, kind, ini)


def title(base, key, c):
    return text(base + "_tv_title", PAD, 12, body_w(), 32, 19, c["text"], key, "center")


def pic(name):
    return "wifi\\%s.png" % name


def bars(n, c):
    """Four rising bars; the first n in the accent, the rest faint."""
    out = ""
    for i in range(4):
        colour = c["accent_text"] if i < n else c["line"]
        h = 5 + 5 * i
        out += '<rect x="%d" y="%d" width="4" height="%d" rx="1" fill="%s"/>' % (2 + 6 * i, 22 - h, h, colour)
    return out


def draw_theme(theme):
    c = colours(theme)
    out = os.path.join(ROOT, "quarn", "theme%d" % theme, "wifi")
    os.makedirs(out, exist_ok=True)
    for n in range(4):
        render(ICON, ICON, bars(n, c), os.path.join(out, "signal_%d.png" % n))
    render(2, ICON, '<rect x="0" y="0" width="2" height="24" fill="%s"/>' % c["accent_text"],
           os.path.join(out, "cursor.png"))


def list_layout(c):
    p = "listview_wifi_"
    views = [
        image(p + "iv_head", 16, 16, ICON, ICON, [pic("signal_%d" % n) for n in range(4)]),
        text(p + "tv_title", 20, 16, 200, 24, 16, c["text"], ini=INI),
        text(p + "tv_status", 176, 18, 120, 20, 13, c["text_secondary"], kind="right", ini=INI),
        image(p + "iv_more", 304, 16, 40, 24,
              ["settings\\switch_off.png", "settings\\switch_on.png", "settings\\arrow.png"]),
        image(p + "iv_line", 16, ROW_H - 1, W - 32, 1, ["settings\\line.png"]),
    ]
    template = {"children": views, "name": "vg_listview_item_wifi", "x": 0, "y": 0, "w": W, "h": ROW_H,
                "part": 1, "visible": "hide", "viewgroup": True}
    top = STATUS_H + TITLE_H
    height = H - top
    root = {"children": [("viewgroup", template)], "name": "vg_listview_wifi", "x": 0, "y": 0, "w": W,
            "h": height, "wmtview_x": 0, "wmtview_y": top, "wmtview_w": W, "wmtview_h": height,
            "flag": "v_scroll", "scroll_min_x": 0, "scroll_max_x": W, "scroll_min_y": -(height // 3),
            "scroll_max_y": 0, "zorder": 10, "color": hexcolour(c["background"]), "viewgroup": True}
    return layout_text(root)


def net_page(c):
    rows = [("bt", "attr"), ("wifi", "attr"), ("dlna", "switch"), ("airplay", "switch"), ("orlolink", "switch")]
    rows.append(("smb", "enter"))  # the network shares' server list (data/res-src/smb)
    children = []
    for i, (row, kind) in enumerate(rows):
        parts = [text("net_settings_tv_" + row, 20, 16, 200, 24, 16, c["text"], "net_" + row)]
        if kind == "attr":
            parts.append(text("net_settings_tv_%s_attr" % row, 200, 18, 116, 20, 13, c["text_secondary"],
                              kind="right", ini="exception.ini"))
            parts.append(image("net_settings_iv_%s_enter" % row, 324, 16, ICON, ICON, ["settings\\arrow.png"]))
        elif kind == "enter":
            parts.append(image("net_settings_iv_%s_enter" % row, 324, 16, ICON, ICON, ["settings\\arrow.png"]))
        else:
            parts.append(image("net_settings_iv_" + row, 304, 16, 40, 24,
                               ["settings\\switch_off.png", "settings\\switch_on.png"]))
        parts.append(image("net_settings_iv_%s_line" % row, 16, ROW_H - 1, W - 32, 1, ["settings\\line.png"]))
        children.append(group("net_settings_vg_" + row, 0, i * ROW_H, W, ROW_H, parts))
    top = STATUS_H + TITLE_H
    root = {"children": children, "name": "vg_net_settings_orlo", "type": "wmt_view", "wmtview_x": 0,
            "wmtview_y": top, "wmtview_w": W, "wmtview_h": H - top, "x": 0, "y": 0, "w": W, "h": H - top,
            "zorder": 10, "color": hexcolour(c["background"]), "flag": "v_scroll", "scroll_min_x": 0,
            "scroll_max_x": W, "scroll_min_y": -((H - top) // 3), "scroll_max_y": 0,
            "content_x": 0, "content_y": 0, "content_w": W, "content_h": len(rows) * ROW_H, "viewgroup": True}
    return layout_text(root)


def dns_screen(c):
    field_y, field_h = 96, 48
    half = (W - 3 * PAD) // 2
    children = [
        text("dns_set_tv_title", PAD, STATUS_H + 14, W - 2 * PAD, 28, 19, c["text"], "dns_title", "center"),
        group("dns_set_vg_field", PAD, field_y, W - 2 * PAD, field_h, [
            text("dns_set_tv_val", 12, 12, W - 2 * PAD - 24, 24, 18, c["text"]),
            image("dns_set_iv_cursor", 12, 12, 2, ICON, [pic("cursor")]),
        ], c["plate"]),
        group("dns_set_vg_no", PAD, field_y + field_h + PAD, half, OPTION_H,
              [text("dns_set_tv_no", 0, 0, half, OPTION_H, 16, c["text"], "no", "center")], c["plate"]),
        group("dns_set_vg_yes", 2 * PAD + half, field_y + field_h + PAD, half, OPTION_H,
              [text("dns_set_tv_yes", 0, 0, half, OPTION_H, 16, c["on_accent"], "yes", "center")], c["accent"]),
    ]
    root = {"children": children, "name": "vg_dns_set_orlo", "type": "wmt_view", "wmtview_x": 0,
            "wmtview_y": 0, "wmtview_w": W, "wmtview_h": H, "x": 0, "y": 0, "w": W, "h": H, "zorder": 40,
            "color": hexcolour(c["background"]), "viewgroup": True}
    return layout_text(root)


def net_info(c):
    base = "net_info"
    children = [title(base, "info", c)]
    y = 52
    for label, view in (("host_name", "tv_host_name_attr"), ("mac", "tv_mac_attr"), ("ip", "tv_ip_attr")):
        children.append(text("net_info_tv_" + label, PAD, y, 120, 28, 14, c["text_secondary"], label))
        children.append(text(view, PAD + 112, y, body_w() - 112, 28, 14, c["text"], kind="right"))
        y += 32
    return card(base, y + PAD, children, c)


def notice(base, key, c, h=120):
    return card(base, h, [text("dialog_%s_tv_text" % base, PAD, 20, body_w(), h - 40, 16, c["text"], key,
                               "center")], c)


def scan(c):
    base = "wifi_scan"
    frames = ["dialog\\update_%d.png" % i for i in range(8)]
    return card(base, 136, [
        image(base + "_iv_spin", (CARD_W - 40) // 2, 20, 40, 40, frames),
        text(base + "_tv_text", PAD, 72, body_w(), 40, 16, c["text"], "scanning", "center"),
    ], c)


def write_layouts():
    c = colours(1)
    folder = os.path.join(ROOT, "layout", "theme1")
    write(os.path.join(folder, "listview", "vg_listview_wifi.listview"), list_layout(c))
    for theme in (1, 2):
        tc = colours(theme)
        write(os.path.join(ROOT, "layout", "theme%d" % theme, "orlo_net_settings.view"), net_page(tc))
        write(os.path.join(ROOT, "layout", "theme%d" % theme, "orlo_dns_set.view"), dns_screen(tc))
    dialogs = {
        "net_info": net_info(c),
        "wifi_scan": scan(c),
        "ol_warning": notice("ol_warning", "ol_warning", c, 140),
        "addr_fail": notice("addr_fail", "addr_fail", c),
        "set_ok": notice("set_ok", "set_ok", c),
    }
    for base, root in dialogs.items():
        write(os.path.join(folder, "dialog", base + ".dlg"), layout_text(root))


def main():
    check()
    for theme in THEMES:
        draw_theme(theme)
    write_layouts()
    write_texts(TEXTS)
    return 0


if __name__ == "__main__":
    sys.exit(main())
