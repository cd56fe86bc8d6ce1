#!/usr/bin/env python3
"""Writes the Bluetooth screens' resources: the device head icon, the volume signs and the three
codec pictures of the Bluetooth-input screen into every theme (z:\\quarn\\themeN\\bluetooth\\);
the list layout "vg_listview_bt.listview" (theme1's "listview" folder), the input screen
"orlo_bt_input.view" (theme1 and theme2), the dialogs "bt_connect_type", "disconnect", "unpair",
"bt_scan", "bt_vol_adjust", "bt_exit" and "connect_fail" (theme1's "dialog" folder); and the
texts of "bluetooth.ini" and the list's states in "exception.ini", in English and simplified
Chinese.

The codec pictures carry no words: the codec's name is the screen's text below them.

Run from anywhere: python3 data/res-src/bluetooth/make_bluetooth.py (make_dialogs.py leaves
these dialogs to this script).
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

ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "res", "MIREL"))
W, H = 360, 480
STATUS_H, TITLE_H, ROW_H = 32, 56, 56
ICON, CODEC = 24, 112
CARD_W, PAD, OPTION_H = 312, 16, 44
INI = "bluetooth.ini"
LINE = 'fill="none" stroke="%s" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"'
RUNE = "M7 7.5l10 9-5 4.5v-18l5 4.5-10 9"

TEXTS = {
    INI: {
        # Row titles.
        "bt": ("Bluetooth", "蓝牙"), "bt_name": ("This player", "本机"),
        "orlo_link": ("Remote control app", "遥控应用"), "aptx": ("Codec", "编码格式"),
        "bt_vol": ("Headphone volume", "耳机音量"), "bt_scan": ("Search for devices", "搜索设备"),
        "bt_pair": ("Paired devices", "已配对设备"), "bt_unpair": ("Other devices", "其他设备"),
        # The connect types.
        "ldac_audio": ("LDAC, best sound", "LDAC 音质优先"),
        "ldac_connect": ("LDAC, steady link", "LDAC 连接优先"),
        "ldac_auto": ("LDAC, automatic", "LDAC 自动"),
        "zel_1200": ("ZEL 1200 kbps", "ZEL 1200 kbps"), "zel_900": ("ZEL 900 kbps", "ZEL 900 kbps"),
        "zel_600": ("ZEL 600 kbps", "ZEL 600 kbps"), "ldac_sbc": ("SBC", "SBC"),
        "ldac_aptx": ("aptX", "aptX"),
        # Dialogs and the input screen.
        "connect_type_title": ("Codec", "编码格式"), "done": ("Done", "完成"),
        "disconnect_title": ("Disconnect this device?", "断开此设备？"),
        "unpair_title": ("Forget this device?", "忘记此设备？"),
        "yes": ("OK", "确定"), "no": ("Cancel", "取消"),
        "disconnect_yes": ("Disconnect", "断开"), "unpair_yes": ("Forget", "忘记"),
        "scanning": ("Searching for devices…", "正在搜索设备…"), "stop": ("Stop", "停止"),
        "vol_title": ("Headphone volume", "耳机音量"),
        "exit_title": ("Stop receiving and disconnect the phone?", "停止接收并断开手机？"),
        "exit_yes": ("Stop", "停止"),
        "input_title": ("Bluetooth audio", "蓝牙音频"),
        "input_hint": ("Playing what your phone sends", "正在播放手机发送的音频"),
        "connect_fail": ("Could not connect", "连接失败"),
    },
    "exception.ini": {
        "connectting": ("Connecting…", "正在连接…"), "disconnectting": ("Disconnecting…", "正在断开…"),
        "unpairing": ("Forgetting…", "正在忘记…"), "connected": ("Connected", "已连接"),
        "bt_close_orlolink": ("Turn off the remote control app to use Bluetooth devices.",
                              "请先关闭遥控应用，再使用蓝牙设备。"),
    },
}

# The connect-type options in the order shown: (word, value text key).
OPTIONS = [("audio", "ldac_audio"), ("connect", "ldac_connect"), ("auto", "ldac_auto"),
           ("zel_1200", "zel_1200"), ("zel_900", "zel_900"), ("zel_600", "zel_600"),
           ("sbc", "ldac_sbc"), ("aptx", "ldac_aptx")]


def pic(name):
    return "bluetooth\\%s.png" % name


def codec_body(kind, c):
    """The rune in a ring; high resolution adds two sound arcs, the low-latency link a spark."""
    ring = '<circle cx="56" cy="56" r="50" fill="%s" stroke="%s" stroke-width="2"/>' % (c["surface"], c["line"])
    rune = '<g transform="translate(32 32) scale(2)" %s><path d="%s"/></g>' % (LINE % c["accent_text"], RUNE)
    extra = ""
    if kind == 1:
        extra = ('<g %s><path d="M80 40a22 22 0 0 1 0 32"/><path d="M88 32a34 34 0 0 1 0 48"/></g>'
                 % (LINE % c["text_secondary"]))
    elif kind == 2:
        extra = ('<g %s><path d="M86 30l-8 14h10l-8 14"/></g>' % (LINE % c["text_secondary"]))
    return ring + rune + extra


def draw_theme(theme):
    c = colours(theme)
    out = os.path.join(ROOT, "quarn", "theme%d" % theme, "bluetooth")
    os.makedirs(out, exist_ok=True)
    render(ICON, ICON, '<g %s><path d="%s"/></g>' % (LINE % c["accent_text"], RUNE), os.path.join(out, "head.png"))
    render(ICON, ICON, '<g %s><path d="M5 12h14"/><path d="M12 5v14"/></g>' % (LINE % c["text"]),
           os.path.join(out, "vol_up.png"))
    render(ICON, ICON, '<g %s><path d="M5 12h14"/></g>' % (LINE % c["text"]), os.path.join(out, "vol_down.png"))
    for kind, name in enumerate(("codec", "codec_hires", "codec_zel")):
        render(CODEC, CODEC, codec_body(kind, c), os.path.join(out, name + ".png"))


def text(name, x, y, w, h, size, colour, key=None, kind="left", ini=INI):
    node = {"name": name}
    if key:
        node.update({"ini": ini, "text": key})
    node.update({"type": kind, "color": hexcolour(colour), "x": x, "y": y, "w": w, "h": h, "size": size})
    node["textview"] = True
    return ("textview", node)


def list_layout(c):
    p = "listview_bt_"
    views = [
        image(p + "iv_head", 16, 16, ICON, ICON, [pic("head")]),
        text(p + "tv_title", 20, 16, 200, 24, 16, c["text"]),
        text(p + "tv_status", 176, 18, 120, 20, 13, c["text_secondary"], kind="right"),
        image(p + "iv_more", 304, 16, 40, 24,
              ["settings\\switch_off.png", "settings\\switch_on.png", "settings\\arrow.png"]),
        image(p + "iv_line", 16, ROW_H - 1, W - 32, 1, ["settings\\line.png"]),
    ]
    template = {"children": views, "name": "vg_listview_item_bt", "x": 0, "y": 0, "w": W, "h": ROW_H,
                "part": 1, "visible": "hide", "viewgroup": True}
    top = STATUS_H + TITLE_H
    height = H - top
    root = {"children": [("viewgroup", template)], "name": "vg_listview_bt", "x": 0, "y": 0, "w": W,
            "h": height, "wmtview_x": 0, "wmtview_y": top, "wmtview_w": W, "wmtview_h": height,
            "flag": "v_scroll", "scroll_min_x": 0, "scroll_max_x": W, "scroll_min_y": -(height // 3),
            "scroll_max_y": 0, "zorder": 10, "color": hexcolour(c["background"]), "viewgroup": True}
    return layout_text(root)


def input_layout(c):
    children = [
        image("bt_input_iv_back", 12, 44, ICON, ICON, ["settings\\back.png"]),
        text("bt_input_tv_title", 56, 36, 248, 40, 19, c["text"], "input_title", "center"),
        image("bt_input_iv_icon", (W - CODEC) // 2, 120, CODEC, CODEC,
              [pic("codec"), pic("codec_hires"), pic("codec_zel")]),
        text("bt_input_tv_sample_rate", 16, 256, W - 32, 40, 28, c["text"], kind="center"),
        text("bt_input_tv_type", 16, 304, W - 32, 28, 16, c["text_secondary"], "input_hint", "center"),
    ]
    root = {"children": children, "name": "vg_bt_input_orlo", "type": "wmt_view", "wmtview_x": 0,
            "wmtview_y": 0, "wmtview_w": W, "wmtview_h": H, "x": 0, "y": 0, "w": W, "h": H, "zorder": 150,
            "color": hexcolour(c["background"]), "viewgroup": True}
    return layout_text(root)


def body_w():
    return CARD_W - 2 * PAD


def title(base, key, c, lines_h=32):
    return text(base + "_tv_title", PAD, 12, body_w(), lines_h, 19, c["text"], key, "center")


def back(name, y, c, key="done"):
    return group(name, PAD, y, body_w(), OPTION_H,
                 [text(name.replace("_vg_", "_tv_"), 0, 0, body_w(), OPTION_H, 16, c["accent_text"], key,
                       "center")], c["plate"])


def two_buttons(base, y, c, yes_key, no_key="no"):
    """Cancel on the left, the action on the right: text views on plates of their own."""
    half = (body_w() - PAD) // 2
    return [
        group(base + "_vg_no_plate", PAD, y, half, OPTION_H,
              [text(base + "_tv_no", 0, 0, half, OPTION_H, 16, c["text"], no_key, "center")], c["plate"]),
        group(base + "_vg_yes_plate", 2 * PAD + half, y, half, OPTION_H,
              [text(base + "_tv_yes", 0, 0, half, OPTION_H, 16, c["on_accent"], yes_key, "center")], c["accent"]),
    ]


def connect_type(c):
    base = "bt_connect_type"
    children = [title(base, "connect_type_title", c)]
    y, row_h = 52, 40
    for word, key in OPTIONS:
        mark = image(base + "_iv_%s_select" % word, body_w() - ICON - 8, (row_h - ICON) // 2, ICON, ICON,
                     ["play_settings\\option_off.png"], ["play_settings\\option_on.png"])
        label = text(base + "_tv_" + word, 8, 0, body_w() - ICON - 24, row_h, 16, c["text"], key, "left")
        children.append(group(base + "_vg_" + word, PAD, y, body_w(), row_h, [label, mark]))
        y += row_h
    children.append(back(base + "_vg_back", y + 8, c))
    return card(base, y + 8 + OPTION_H + PAD, children, c)


def confirm(base, key, yes_key, c):
    return card(base, 148, [title(base, key, c, 56)] + two_buttons(base, 84, c, yes_key), c)


def scan(c):
    base = "bt_scan"
    frames = ["dialog\\update_%d.png" % i for i in range(8)]
    return card(base, 188, [
        image(base + "_iv_spin", (CARD_W - 40) // 2, 20, 40, 40, frames),
        text(base + "_tv_text", PAD, 72, body_w(), 40, 16, c["text"], "scanning", "center"),
        group(base + "_vg_no", PAD, 128, body_w(), OPTION_H,
              [text(base + "_tv_no", 0, 0, body_w(), OPTION_H, 16, c["accent_text"], "stop", "center")],
              c["plate"]),
    ], c)


def volume(c):
    base = "bt_vol_adjust"
    half = (body_w() - PAD) // 2

    def key(name, x, sign):
        return group("bt_vol_vg_" + name, x, 60, half, 56,
                     [image("bt_vol_iv_" + name, (half - ICON) // 2, (56 - ICON) // 2, ICON, ICON, [pic(sign)])],
                     c["plate"])
    return card(base, 60 + 56 + 12 + OPTION_H + PAD, [
        title(base, "vol_title", c), key("reduce", PAD, "vol_down"), key("add", 2 * PAD + half, "vol_up"),
        back("bt_vol_vg_back", 128, c)], c)


def connect_fail(c):
    base = "connect_fail"
    return card(base, 144, [
        image("dialog_connect_fail_iv_icon", (CARD_W - ICON) // 2, 20, ICON, ICON, ["icons\\bluetooth.png"]),
        text("dialog_connect_fail_tv_text", PAD, 56, body_w(), 64, 16, c["text"], "connect_fail", "center")], c)


def write(path, text_):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text_)


def write_layouts():
    c = colours(1)
    folder = os.path.join(ROOT, "layout", "theme1")
    write(os.path.join(folder, "listview", "vg_listview_bt.listview"), list_layout(c))
    for theme in (1, 2):
        write(os.path.join(ROOT, "layout", "theme%d" % theme, "orlo_bt_input.view"), input_layout(colours(theme)))
    dialogs = {
        "bt_connect_type": connect_type(c),
        "disconnect": confirm("disconnect", "disconnect_title", "disconnect_yes", c),
        "unpair": confirm("unpair", "unpair_title", "unpair_yes", c),
        "bt_exit": confirm("bt_exit", "exit_title", "exit_yes", c),
        "bt_scan": scan(c),
        "bt_vol_adjust": volume(c),
        "connect_fail": connect_fail(c),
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
