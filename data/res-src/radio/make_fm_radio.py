#!/usr/bin/env python3
"""Writes the FM radio's resources: its pictures into every theme (z:\\quarn\\themeN\\fm\\: the
step and seek buttons with their pressed looks, add and settings, the dial's panel, the list's
line and menu dots, the two sensitivity states); the screen "orlo_radio.view" and its settings
page "orlo_radio_settings.view" (theme1 and theme2), the station list "vg_listview_fm.listview"
(theme1's "listview" folder), the dialogs "fm_remove" and "headset_insert" (theme1's "dialog"
folder); and the texts of "radio.ini" (and the title "set" of "vsef.ini") in English and
simplified Chinese.

Run from anywhere: python3 data/res-src/radio/make_fm_radio.py (make_dialogs.py leaves these
dialogs to this script).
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
ICON, BUTTON = 24, 48
DIAL_Y, DIAL_H = 150, 120
LIST_Y = 336
CARD_W, PAD, OPTION_H = 312, 16, 44
INI = "radio.ini"
LINE = 'fill="none" stroke="%s" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"'

TEXTS = {
    INI: {
        "fm_title": ("FM radio", "FM 收音机"),
        "fm_remove_all": ("Remove all saved stations?", "删除全部已存电台？"),
        "fm_remove_one": ("Remove this station?", "删除此电台？"),
        "fm_remove_yes": ("Remove", "删除"), "fm_remove_no": ("Cancel", "取消"),
        "headset_insert": ("Plug in headphones: their cable is the antenna.",
                           "请插入耳机：耳机线就是天线。"),
        "headset_exit": ("Leave the radio", "退出收音机"),
        "fm_search": ("Search for stations", "自动搜台"),
        "fm_search_hint": ("Replaces the saved stations", "将替换已存电台"),
        "fm_sensitivity": ("Strong stations only", "只搜强信号电台"),
        "fm_no_stations": ("No saved stations yet. Tap + to keep the one you hear, or let the "
                           "settings (top right) search for stations.",
                           "还没有已存电台。点 + 保存正在收听的电台，或在右上角的设置中自动搜台。"),
    },
    "vsef.ini": {"set": ("Settings", "设置")},
}

# The buttons: picture name and SVG path (24-unit grid, drawn at twice the size).
BUTTONS = {
    "pre": "M15 6l-6 6 6 6",
    "next": "M9 6l6 6-6 6",
    "pre_scan": "M18 6l-6 6 6 6M12 6l-6 6 6 6",
    "next_scan": "M6 6l6 6-6 6M12 6l6 6-6 6",
    "add": "M12 6v12M6 12h12",
    "set": "M4 7h10M18 7h2M4 17h2M10 17h10M16 5v4M8 15v4",
}


def pic(name):
    return "fm\\%s.png" % name


def button_body(path, c, pressed):
    plate = '<circle cx="24" cy="24" r="22" fill="%s"/>' % (c["accent_pressed"] if pressed else c["plate"])
    stroke = c["on_accent"] if pressed else c["icon"]
    return plate + '<g transform="translate(12 12)" %s><path d="%s"/></g>' % (LINE % stroke, path)


def dial_body(c, pressed):
    """A panel a little lighter than the page, fading out at both ends; pressed it lights up."""
    top = c["func"] if pressed else c["surface"]
    return ('<defs><linearGradient id="g" x1="0" x2="1"><stop offset="0" stop-color="%s" stop-opacity="0"/>'
            '<stop offset="0.2" stop-color="%s"/><stop offset="0.8" stop-color="%s"/>'
            '<stop offset="1" stop-color="%s" stop-opacity="0"/></linearGradient></defs>'
            '<rect x="0" y="0" width="%d" height="%d" fill="url(#g)"/>' % (top, top, top, top, W, DIAL_H))


def switch_body(c, on):
    track = c["accent"] if on else c["plate"]
    knob_x = 28 if on else 12
    return ('<rect x="2" y="4" width="36" height="16" rx="8" fill="%s"/>'
            '<circle cx="%d" cy="12" r="9" fill="%s"/>' % (track, knob_x, c["on_accent"]))


def draw_theme(theme):
    c = colours(theme)
    out = os.path.join(ROOT, "quarn", "theme%d" % theme, "fm")
    os.makedirs(out, exist_ok=True)
    for name, path in BUTTONS.items():
        render(BUTTON, BUTTON, button_body(path, c, False), os.path.join(out, name + ".png"))
        render(BUTTON, BUTTON, button_body(path, c, True), os.path.join(out, name + "_f.png"))
    render(W, DIAL_H, dial_body(c, False), os.path.join(out, "scale.png"))
    render(W, DIAL_H, dial_body(c, True), os.path.join(out, "scale_f.png"))
    render(W - 32, 1, '<rect width="%d" height="1" fill="%s"/>' % (W - 32, c["line"]),
           os.path.join(out, "line.png"))
    render(ICON, ICON, "".join('<circle cx="12" cy="%d" r="2" fill="%s"/>' % (y, c["icon"]) for y in (5, 12, 19)),
           os.path.join(out, "menu.png"))
    render(40, 24, switch_body(c, False), os.path.join(out, "sensitivity_0.png"))
    render(40, 24, switch_body(c, True), os.path.join(out, "sensitivity_1.png"))


def text(name, x, y, w, h, size, colour, key=None, kind="left", ini=INI, hidden=False):
    node = {"name": name}
    if key:
        node.update({"ini": ini, "text": key})
    node.update({"type": kind, "color": hexcolour(colour), "x": x, "y": y, "w": w, "h": h, "size": size})
    if hidden:
        node["visible"] = "hide"
    node["textview"] = True
    return ("textview", node)


def hint_text(c):
    kind, node = text("radio_tv_no_stations", 40, LIST_Y + 28, W - 80, 60, 14, c["text_secondary"],
                      "fm_no_stations", "center")
    node["measure"] = 1
    node["textview"] = node.pop("textview")  # the kind's mark stays last, as in every node
    return kind, node


def radio_layout(c):
    row_y = DIAL_Y + DIAL_H + 12
    step = (W - 5 * BUTTON) // 6
    row = [image("radio_iv_" + name, step + i * (BUTTON + step), row_y, BUTTON, BUTTON, [pic(name)], [pic(name + "_f")])
           for i, name in enumerate(("pre_scan", "pre", "add", "next", "next_scan"))]
    children = [
        image("radio_iv_back", 12, STATUS_H + 16, ICON, ICON, ["settings\\back.png"]),
        text("radio_tv_title", 48, STATUS_H + 8, W - 104, 40, 19, c["text"], "fm_title"),
        image("radio_iv_set", W - 12 - BUTTON, STATUS_H + 4, BUTTON, BUTTON, [pic("set")], [pic("set_f")]),
        text("radio_tv_frequency", 16, STATUS_H + TITLE_H + 4, W - 32, 52, 40, c["text"], kind="center"),
        image("radio_iv_scale", 0, DIAL_Y, W, DIAL_H, [pic("scale")], [pic("scale_f")]),
        # The dial's labels: drawn by the dial at each half MHz, never in their own place.
        text("radio_tv_scale", 0, DIAL_Y + 100, 40, 18, 12, c["text_secondary"], kind="center", hidden=True),
        # Where the saved stations are listed: while there are none (and the list is not
        # shown over it), how to keep one.
        hint_text(c),
    ] + row
    root = {"children": children, "name": "vg_radio_orlo", "type": "wmt_view", "wmtview_x": 0,
            "wmtview_y": 0, "wmtview_w": W, "wmtview_h": H, "x": 0, "y": 0, "w": W, "h": H, "zorder": 150,
            "color": hexcolour(c["background"]), "viewgroup": True}
    return layout_text(root)


def list_layout(c):
    p = "listview_fm_"
    views = [
        text(p + "tv_index", 16, 16, 40, 24, 16, c["text_secondary"]),
        text(p + "tv_title", 56, 16, 200, 24, 16, c["text"]),
        image(p + "iv_menu", W - 16 - ICON, 16, ICON, ICON, [pic("menu")]),
        image(p + "iv_line", 16, ROW_H - 1, W - 32, 1, [pic("line")]),
    ]
    template = {"children": views, "name": "vg_listview_item_fm", "x": 0, "y": 0, "w": W, "h": ROW_H,
                "part": 1, "visible": "hide", "viewgroup": True}
    height = H - LIST_Y
    root = {"children": [("viewgroup", template)], "name": "vg_listview_fm", "x": 0, "y": 0, "w": W,
            "h": height, "wmtview_x": 0, "wmtview_y": LIST_Y, "wmtview_w": W, "wmtview_h": height,
            "flag": "v_scroll", "scroll_min_x": 0, "scroll_max_x": W, "scroll_min_y": -(height // 3),
            "scroll_max_y": 0, "zorder": 160, "color": hexcolour(c["background"]), "viewgroup": True}
    return layout_text(root)


def settings_layout(c):
    top = STATUS_H + TITLE_H

    def row(name, y, key, extra):
        return group("radio_settings_vg_" + name, 0, y, W, ROW_H, [
            text("radio_settings_tv_" + name, 20, 16, 240, 24, 16, c["text"], key),
            image("radio_settings_iv_line_" + name, 16, ROW_H - 1, W - 32, 1, [pic("line")])] + extra)
    # The search row says under its title that it replaces the saved stations.
    search = row("search", 0, "fm_search", [
        image("radio_settings_iv_search", W - 16 - ICON, 16, ICON, ICON, ["settings\\arrow.png"]),
        text("radio_settings_tv_hint", 20, 34, W - 80, 18, 12, c["text_secondary"], "fm_search_hint")])
    search[1]["children"][0][1]["y"] = 8
    children = [
        search,
        row("sensitivity", ROW_H, "fm_sensitivity",
            [image("radio_settings_iv_sensitivity", W - 16 - 40, 16, 40, 24,
                   [pic("sensitivity_0"), pic("sensitivity_1")])]),
    ]
    height = H - top
    root = {"children": children, "name": "vg_radio_settings_orlo", "type": "wmt_view", "wmtview_x": 0,
            "wmtview_y": top, "wmtview_w": W, "wmtview_h": height, "x": 0, "y": 0, "w": W, "h": height,
            "scroll_min_x": 0, "scroll_max_x": W, "scroll_min_y": 0, "scroll_max_y": 0, "zorder": 200,
            "color": hexcolour(c["background"]), "viewgroup": True}
    return layout_text(root)


def body_w():
    return CARD_W - 2 * PAD


def remove_dialog(c):
    base = "fm_remove"
    half = (body_w() - PAD) // 2
    return card(base, 148, [
        text(base + "_tv_title", PAD, 12, body_w(), 56, 17, c["text"], "fm_remove_one", "center"),
        group(base + "_vg_no_plate", PAD, 84, half, OPTION_H,
              [text(base + "_tv_no", 0, 0, half, OPTION_H, 16, c["text"], "fm_remove_no", "center")], c["plate"]),
        group(base + "_vg_yes_plate", 2 * PAD + half, 84, half, OPTION_H,
              [text(base + "_tv_yes", 0, 0, half, OPTION_H, 16, c["on_accent"], "fm_remove_yes", "center")],
              c["accent"]),
    ], c)


def headset_dialog(c):
    base = "headset_insert"
    return card(base, 172, [
        text(base + "_tv_text", PAD, 16, body_w(), 80, 17, c["text"], "headset_insert", "center"),
        group(base + "_vg_exit", PAD, 112, body_w(), OPTION_H,
              [text(base + "_tv_exit", 0, 0, body_w(), OPTION_H, 16, c["accent_text"], "headset_exit", "center")],
              c["plate"]),
    ], c)


def write(path, text_):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text_)


def write_layouts():
    for theme in (1, 2):
        c = colours(theme)
        folder = os.path.join(ROOT, "layout", "theme%d" % theme)
        write(os.path.join(folder, "orlo_radio.view"), radio_layout(c))
        write(os.path.join(folder, "orlo_radio_settings.view"), settings_layout(c))
    c = colours(1)
    folder = os.path.join(ROOT, "layout", "theme1")
    write(os.path.join(folder, "listview", "vg_listview_fm.listview"), list_layout(c))
    write(os.path.join(folder, "dialog", "fm_remove.dlg"), layout_text(remove_dialog(c)))
    write(os.path.join(folder, "dialog", "headset_insert.dlg"), layout_text(headset_dialog(c)))


def main():
    check()
    for theme in THEMES:
        draw_theme(theme)
    write_layouts()
    write_texts(TEXTS)
    return 0


if __name__ == "__main__":
    sys.exit(main())
