#!/usr/bin/env python3
"""Draws the settings screens' line icons into every theme (z:\\quarn\\themeN\\settings\\) and
writes their layouts into theme1 (dark) and theme2 (light): the settings-page title bar, the
side menu (two languages' forms) and the icon strip beside it, the system settings page form,
the certificate view, and the ".listview" layouts of the system settings and certificate lists
(theme1's "listview" folder, which the other themes fall back to). Adds the texts of
"settings.ini", "sys_set.ini" and "exception.ini" in English and simplified Chinese.

Run from anywhere: python3 data/res-src/settings/make_settings.py
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from palette import THEMES, check, colours  # noqa: E402
from texts_file import put_texts  # noqa: E402
from svg_render import render  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "module_label"))
from make_module_label import hexcolour, layout_text  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "res", "MIREL"))
ICON_DIR = os.path.join(HERE, "..", "icons")
W, H = 360, 480
STATUS_H = 32
TITLE_H = 56
ROW_H = 56
ICON = 24
LINE = 'fill="none" stroke="%s" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"'

# Our own line drawings on the 24 px grid for what the shared icon set lacks.
BODIES = {
    "arrow": '<path d="M9 6l6 6-6 6"/>',
    "music_update": '<path d="M20 12a8 8 0 1 1-2.3-5.6"/><path d="M20 4v4h-4"/>',
    "wifi_rev_song": '<path d="M12 4v11"/><path d="M8 11l4 4 4-4"/><path d="M5 19h14"/>',
    "eq": '<path d="M6 4v16M12 4v16M18 4v16"/><circle cx="6" cy="14" r="2"/>'
          '<circle cx="12" cy="8" r="2"/><circle cx="18" cy="16" r="2"/>',
    "play_set": '<path d="M8 5l11 7-11 7z"/>',
    "sys_set": '<rect x="4" y="5" width="16" height="11" rx="2"/><path d="M9 20h6M12 16v4"/>',
    "step": '<path d="M8 20c-2 0-3-2-3-4s1-5 3-5 2 3 2 5-0 4-2 4z"/>'
            '<path d="M16 13c-2 0-2-2-2-4s1-5 3-5 3 3 3 5-2 4-4 4z"/>',
    "about": '<circle cx="12" cy="12" r="8.5"/><path d="M12 11v5"/><path d="M12 8v.01"/>',
    "vsef": '<path d="M4 12h2l2-5 3 10 3-12 3 9 2-2h1"/>',
    "exit": '<path d="M14 4h4a2 2 0 0 1 2 2v12a2 2 0 0 1-2 2h-4"/><path d="M10 16l-4-4 4-4"/><path d="M6 12h10"/>',
    "ebook": '<path d="M4 5c3-1 6-1 8 1 2-2 5-2 8-1v14c-3-1-6-1-8 1-2-2-5-2-8-1z"/><path d="M12 6v14"/>',
}
# Entry: (element, icon, English, Chinese).
ENTRIES = [
    ("music_update", "music_update", "Update library", "更新媒体库"),
    ("wifi_rev_song", "wifi_rev_song", "Wi-Fi transfer", "无线传歌"),
    ("eq", "eq", "Equalizer", "均衡器"),
    ("net_set", "wifi", "Network", "网络设置"),
    ("play_set", "play_set", "Playback", "播放设置"),
    ("sys_set", "sys_set", "System", "系统设置"),
    ("step", "step", "Steps", "计步"),
    ("about", "about", "About", "关于"),
    ("vsef", "vsef", "Sound effects", "音效"),
    ("bt", "bluetooth", "Bluetooth", "蓝牙"),
    ("ebook", "ebook", "Books", "电子书"),
    ("exit", "exit", "Home screen", "返回主页"),
]
SYS_ROWS = ["language", "update_type", "brightness", "bkl_time", "theme", "color", "font_size",
            "usb_mode", "lock_key", "time_set", "powersave_time", "sleep_time", "battery_percent",
            "standby", "line_control", "led", "step_record", "screensaver", "rotation", "restore",
            "upgrade"]
SWITCH_ROWS = {"lock_key", "battery_percent", "standby", "line_control", "led", "step_record"}

TEXTS = {
    "settings.ini": {"sys_set": ("System settings", "系统设置"), "play_set": ("Playback", "播放设置"),
                     "net_set": ("Network", "网络设置"), "dac_set": ("USB DAC", "USB 解码"),
                     **{"menu_" + e[0]: (e[2], e[3]) for e in ENTRIES}},
    "sys_set.ini": {
        "language": ("Language", "语言"), "update_type": ("Library update", "媒体库更新"),
        "brightness": ("Brightness", "亮度"), "bkl_time": ("Screen timeout", "背光时间"),
        "theme": ("Theme", "主题"), "color": ("Colour", "颜色"), "font_size": ("Font size", "字体大小"),
        "usb_mode": ("USB mode", "USB 模式"), "lock_key": ("Keys work with screen off", "熄屏时按键可用"),
        "time_set": ("Date and time", "日期与时间"), "powersave_time": ("Auto power-off", "自动关机"),
        "sleep_time": ("Sleep timer", "睡眠定时"), "battery_percent": ("Battery percentage", "电量百分比"),
        "standby": ("Deep standby", "深度待机"), "line_control": ("Headset controls", "线控"),
        "led": ("Indicator light", "指示灯"), "step_record": ("Step counter", "计步记录"),
        "screensaver": ("Screensaver", "屏保"), "rotation": ("Screen rotation", "屏幕旋转"),
        "restore": ("Reset settings", "恢复出厂设置"), "upgrade": ("Firmware update", "固件升级"),
        "auto": ("Automatic", "自动"), "manual": ("Manual", "手动"), "always_on": ("Always on", "常亮"),
        "big": ("Large", "大"), "middle": ("Medium", "中"), "small": ("Small", "小"),
        "adb": ("Debugging", "调试"), "dac": ("USB DAC", "USB 解码"), "usb": ("USB storage", "U 盘"),
        "rotation_angle": ("180°", "180°"), "japan_certificate": ("Japan (MIC)", "日本认证"),
        "certificate": ("Certification", "认证信息"), "bluetooth": ("Bluetooth", "蓝牙"),
        "clock": ("Clock", "时钟"), "clock_set": ("Set time", "设置时间"), "date_set": ("Set date", "设置日期"),
        "usb_current_limit": ("USB current limit", "USB 限流"), "clock_12h": ("12-hour", "12 小时制"),
        "clock_24h": ("24-hour", "24 小时制"), "lang_sc": ("简体中文", "简体中文"),
        "lang_tc": ("繁體中文", "繁體中文"), "lang_en": ("English", "English"),
    },
    "exception.ini": {"off": ("Off", "关闭"), "on": ("On", "开启")},
}


def icon_body(name):
    if name in BODIES:
        return BODIES[name]
    with open(os.path.join(ICON_DIR, name + ".svg"), encoding="utf-8") as f:
        text = f.read()
    return re.sub(r"^<svg[^>]*>|</svg>\s*$", "", text.strip())


def stroked(body, colour):
    return '<g %s>%s</g>' % (LINE % colour, body)


def switch(on, c):
    plate = c["accent"] if on else c["line"]
    knob = 26 if on else 14
    return ('<rect x="1" y="3" width="38" height="18" rx="9" fill="%s"/>'
            '<circle cx="%d" cy="12" r="7" fill="#FFFFFF"/>' % (plate, knob))


def draw_theme(theme):
    c = colours(theme)
    out = os.path.join(ROOT, "quarn", "theme%d" % theme, "settings")
    os.makedirs(out, exist_ok=True)
    rest, accent = c["text"], c["accent_text"]
    render(ICON, ICON, stroked(icon_body("back"), rest), os.path.join(out, "back.png"))
    render(ICON, ICON, stroked(icon_body("settings"), rest), os.path.join(out, "settings.png"))
    render(ICON, ICON, stroked(icon_body("settings"), accent), os.path.join(out, "icon.png"))
    render(ICON, ICON, stroked(BODIES["arrow"], c["text_secondary"]), os.path.join(out, "arrow.png"))
    render(40, 24, switch(False, c), os.path.join(out, "switch_off.png"))
    render(40, 24, switch(True, c), os.path.join(out, "switch_on.png"))
    render(W - 32, 1, '<rect x="0" y="0" width="%d" height="1" fill="%s"/>' % (W - 32, c["line"]),
           os.path.join(out, "line.png"))
    for element, icon, _, _ in ENTRIES:
        render(ICON, ICON, stroked(icon_body(icon), rest), os.path.join(out, element + ".png"))


def text(name, x, y, w, h, size, colour, ini=None, key=None, kind="left", extra=None):
    node = {"name": name}
    if ini:
        node["ini"] = ini
    if key:
        node["text"] = key
    node.update({"type": kind, "color": hexcolour(colour), "x": x, "y": y, "w": w, "h": h,
                 "size": size})
    node.update(extra or {})
    node["textview"] = True
    return ("textview", node)


def image(name, x, y, w, h, pictures, hidden=False):
    node = {"name": name, "x": x, "y": y, "w": w, "h": h,
            "img_path": ["settings\\%s.png" % p for p in pictures]}
    if hidden:
        node["visible"] = "hide"
    node["imageview"] = True
    return ("imageview", node)


def page(name, children, y, h, z, c, content_h=None, extra=None):
    node = {"children": children, "name": name, "type": "wmt_view", "wmtview_x": 0, "wmtview_y": y,
            "wmtview_w": W, "wmtview_h": h, "x": 0, "y": 0, "w": W, "h": content_h or h, "zorder": z,
            "color": hexcolour(c["background"])}
    node.update(extra or {})
    node["viewgroup"] = True
    return node


def title_bar(c):
    children = [
        image("set_sub_back_iv_back", 12, STATUS_H + 16, ICON, ICON, ["back"]),
        text("set_sub_back_tv_title", 48, STATUS_H + 14, 200, 28, 19, c["text"]),
        text("set_sub_back_tv_attr", 240, STATUS_H + 18, 76, 20, 13, c["text_secondary"], kind="right"),
        image("set_sub_back_iv_set", 324, STATUS_H + 16, ICON, ICON, ["settings"], hidden=True),
    ]
    # The status bar is drawn over the bar's top rows.
    return page("vg_set_sub_back_orlo", children, 0, STATUS_H + TITLE_H, 20, c)


def side_menu(c, column):
    children = []
    top = STATUS_H + 48
    for i, (element, _, en, sc) in enumerate(ENTRIES):
        label = text("settings_tv_" + element, 60, 16, 240, 24, 16, c["text"], "settings.ini",
                     "menu_" + element)
        icon = image("settings_iv_" + element, 20, 16, ICON, ICON, [element])
        children.append(("viewgroup", {"children": [icon, label], "name": "settings_vg_" + element,
                                       "x": 0, "y": top + i * ROW_H, "w": W - 40, "h": ROW_H,
                                       "viewgroup": True}))
    content = top + len(ENTRIES) * ROW_H + 16
    return page("vg_settings_orlo", children, 0, H, 1, c, content_h=content,
                extra={"flag": "v_scroll", "scroll_min_y": -(H // 3), "scroll_max_y": content - H,
                       "content_x": 0, "content_y": 0, "content_w": W, "content_h": content})


def icon_strip(c):
    children = [image("icon_iv_orlo", 20, 12, ICON, ICON, ["icon"]),
                text("icon_tv_title", 60, 10, 200, 28, 19, c["text"], "settings.ini", "title")]
    return page("vg_icon_orlo", children, STATUS_H, 48, 2, c)


def sys_page(c):
    rows = ["language", "update_type", "brightness", "bkl_time", "theme", "color", "font_size",
            "usb_mode", "lock_key", "time_set", "clock", "clock_set", "date_set", "powersave_time",
            "sleep_time", "battery_percent", "standby", "line_control", "led", "usb_current_limit",
            "screensaver", "restore", "upgrade", "certificate"]
    keyed = {"language": ["lang_sc", "lang_tc", "lang_en"], "update_type": ["manual", "auto"],
             "usb_mode": ["dac", "usb", "adb"], "font_size": ["small", "middle", "big"],
             "clock": ["clock_12h", "clock_24h"]}
    valued = {"brightness", "bkl_time", "powersave_time", "sleep_time"}
    switches = {"lock_key", "battery_percent", "led", "standby", "line_control", "usb_current_limit"}
    children = []
    for i, row in enumerate(rows):
        parts = [text("sys_settings_tv_" + row, 20, 16, 200, 24, 16, c["text"], "sys_set.ini", row)]
        if row in keyed:
            parts.append(text("sys_settings_tv_%s_attr" % row, 200, 18, 120, 20, 13, c["text_secondary"],
                              "sys_set.ini", keyed[row], "right"))
        elif row in valued:
            parts.append(text("sys_settings_tv_%s_attr" % row, 200, 18, 120, 20, 13, c["text_secondary"],
                              kind="right"))
        if row in switches:
            parts.append(image("sys_settings_iv_" + row, 304, 16, 40, 24, ["switch_off", "switch_on"]))
        else:
            parts.append(image("sys_settings_iv_%s_enter" % row, 324, 16, ICON, ICON, ["arrow"]))
        parts.append(image("sys_settings_iv_%s_line" % row, 16, ROW_H - 1, W - 32, 1, ["line"]))
        children.append(("viewgroup", {"children": parts, "name": "sys_settings_vg_" + row, "x": 0,
                                       "y": i * ROW_H, "w": W, "h": ROW_H, "viewgroup": True}))
    top = STATUS_H + TITLE_H
    return page("vg_sys_settings_orlo", children, top, H - top, 10, c, content_h=len(rows) * ROW_H,
                extra={"flag": "v_scroll", "scroll_min_x": 0, "scroll_max_x": W,
                       "scroll_min_y": -((H - top) // 3), "scroll_max_y": len(rows) * ROW_H - (H - top),
                       "content_x": 0, "content_y": 0, "content_w": W, "content_h": len(rows) * ROW_H})


def certificate(c):
    return page("vg_certificate_orlo", [], 0, H, 600, c,
                extra={"scroll_min_x": 0, "scroll_max_x": W})


def list_layout(short, rows, c):
    p = "listview_%s_" % short
    views = [text(p + "tv_title", 20, 16, 220, 24, 16, c["text"], extra={"focus_color": hexcolour(c["text"])})]
    if short == "sys_set":
        views += [text(p + "tv_attr", 180, 18, 136, 20, 13, c["text_secondary"], kind="right",
                       extra={"focus_color": hexcolour(c["text_secondary"])}),
                  ("imageview", {"name": p + "iv_attr", "x": 304, "y": 16, "w": 40, "h": 24,
                                 "img_path": ["settings\\switch_off.png", "settings\\switch_on.png"],
                                 "imageview": True}),
                  ("imageview", {"name": p + "iv_enter", "x": 324, "y": 16, "w": ICON, "h": ICON,
                                 "img_path": ["settings\\arrow.png"], "imageview": True})]
    views.append(("imageview", {"name": p + "iv_line", "x": 16, "y": ROW_H - 1, "w": W - 32, "h": 1,
                                "img_path": ["settings\\line.png"], "imageview": True}))
    template = {"children": views, "name": "vg_listview_item_" + short, "x": 0, "y": 0, "w": W,
                "h": ROW_H, "part": 1, "visible": "hide", "viewgroup": True}
    top = STATUS_H + TITLE_H
    height = H - top
    root = {"children": [("viewgroup", template)], "name": "vg_listview_" + short, "x": 0, "y": 0,
            "w": W, "h": height, "wmtview_x": 0, "wmtview_y": top, "wmtview_w": W, "wmtview_h": height,
            "flag": "v_scroll", "scroll_min_x": 0, "scroll_max_x": W, "scroll_min_y": -(height // 3),
            "scroll_max_y": 0, "zorder": 10, "color": hexcolour(c["background"]), "viewgroup": True}
    return layout_text(root)


def write(path, text_):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text_)


def write_layouts(theme):
    c = colours(theme)
    folder = os.path.join(ROOT, "layout", "theme%d" % theme)
    write(os.path.join(folder, "orlo_set_sub_back.view"), layout_text(title_bar(c)))
    write(os.path.join(folder, "orlo_settings.view"), layout_text(side_menu(c, 1)))
    write(os.path.join(folder, "orlo_settings_english.view"), layout_text(side_menu(c, 0)))
    write(os.path.join(folder, "orlo_icon.view"), layout_text(icon_strip(c)))
    write(os.path.join(folder, "orlo_sys_settings.view"), layout_text(sys_page(c)))
    write(os.path.join(folder, "orlo_certificate.view"), layout_text(certificate(c)))
    if theme == 1:
        for short in ("sys_set", "certificate"):
            write(os.path.join(folder, "listview", "vg_listview_%s.listview" % short),
                  list_layout(short, None, c))


def write_texts():
    for column, language in ((0, "english"), (1, "simplified_chinese")):
        for ini, keys in TEXTS.items():
            path = os.path.join(ROOT, "str", language, ini + ".txt")
            put_texts(path, [(k, v[column]) for k, v in keys.items()])


def main():
    check()
    for theme in THEMES:
        draw_theme(theme)
    for theme in (1, 2):
        write_layouts(theme)
    write_texts()
    return 0


if __name__ == "__main__":
    sys.exit(main())
