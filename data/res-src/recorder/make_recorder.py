#!/usr/bin/env python3
"""Writes the recorder's resources: the screen "orlo_record.view", the name view
"orlo_record_new_name.view", the layouts of the recordings, recorder settings and choices lists,
the "record_back" and "record_remove" dialogs, the record button pictures of every theme, and the
texts of record.ini (and the "no_tf" line of exception.ini) in English and simplified Chinese.

The screen lies under its title bar (status bar 32 px and title 56 px): the running time, the
record button and the next recording's name fill the band down to y 248, the recordings list the
rest. The list and the screen swipe right together to close.

Run from anywhere: python3 data/res-src/recorder/make_recorder.py
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "dialog"))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "listview"))
from palette import THEMES, check, colours  # noqa: E402
from svg_render import render  # noqa: E402
import make_dialogs as dlg  # noqa: E402
import make_listview_layouts as lists  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "res", "MIREL"))
LAYOUT = os.path.join(ROOT, "layout", "theme1")
W, H = 360, 480
TOP = 32 + 56          # status bar and title bar
LIST_TOP = 248         # the recordings list under the recorder's band
BUTTON = 64
C = colours(1)

TEXTS = {  # key: (English, simplified Chinese)
    "title": ("Recordings", "录音"),
    "record_title": ("Recordings", "录音"),
    "record_set": ("Recording settings", "录音设置"),
    "format": ("Format", "格式"),
    "rate": ("Sample rate", "采样率"),
    "channel": ("Channels", "声道"),
    "bits": ("Sample format", "采样格式"),
    "double_channel": ("Stereo", "双声道"),
    "single_channel": ("Mono", "单声道"),
    "record_new_name": ("Tap to name the next recording", "点击为下一段录音命名"),
    "no_record": ("No recordings yet", "暂无录音"),
    "new_name_title": ("Name the recording", "录音命名"),
    "back_sure": ("Stop recording and leave?", "停止录音并退出？"),
    "remove_sure": ("Delete this recording?", "删除这段录音？"),
    "yes": ("Yes", "确定"),
    "no": ("Cancel", "取消"),
    "remove": ("Delete", "删除"),
    "please_insert_tf": ("Insert a memory card to record", "请插入存储卡后录音"),
    "please_stop_record": ("Stop the recording first", "请先停止录音"),
}
NOTICES = {"please_insert_tf": "folder", "please_stop_record": "music", "no_record": "list"}
EXCEPTION_TEXTS = {"no_tf": ("No memory card", "未插入存储卡")}
LANGUAGES = ("english", "simplified_chinese")


def hexc(c):
    return "0x" + c.lstrip("#").upper()


def tv(name, x, y, w, h, key=None, size=16, colour=None, align="center"):
    return dlg.text_view(name, x, y, w, h, key, size=size, colour=colour, align=align,
                         ini="record.ini")


def screen():
    views = [
        tv("record_tv_duration", 0, TOP + 12, W, 48, size=40),
        dlg.image_view("record_iv_record", (W - BUTTON) // 2, TOP + 68, BUTTON, BUTTON,
                       ["record\\record.png", "record\\record_stop.png"]),
        tv("record_tv_new_name", 24, TOP + 140, W - 48, 24, "record_new_name", size=14,
           colour=C["text_secondary"]),
    ]
    return {"children": views, "name": "vg_record_orlo", "type": "wmt_view", "wmtview_x": 0,
            "wmtview_y": 0, "wmtview_w": W, "wmtview_h": H, "x": 0, "y": 0, "w": W, "h": H,
            "scroll_min_x": 0, "scroll_max_x": W, "zorder": 300,
            "color": hexc(C["background"]), "viewgroup": True}


def name_view():
    pad, half = 24, (W - 48 - 8) // 2
    views = [
        dlg.image_view("record_new_name_iv_back", 8, 40, 40, 40, ["icons\\back.png"]),
        tv("record_new_name_tv_title", 56, 40, W - 112, 40, "new_name_title", size=19),
        tv("record_new_name_tv_name", pad, 96, W - 2 * pad, 40, size=18, align="left"),
        dlg.image_view("record_new_name_iv_cursor", pad, 104, 2, 24, ["record\\cursor.png"]),
        dlg.group("record_new_name_vg_line", pad, 137, W - 2 * pad, 1, C["line"], []),
        tv("record_new_name_tv_no", pad, 152, half, 44, "no"),
        tv("record_new_name_tv_yes", pad + half + 8, 152, half, 44, "yes",
           colour=C["accent_text"]),
    ]
    return {"children": views, "name": "vg_record_new_name_orlo", "type": "wmt_view",
            "wmtview_x": 0, "wmtview_y": 0, "wmtview_w": W, "wmtview_h": H, "x": 0, "y": 0,
            "w": W, "h": H, "zorder": 400, "color": hexc(C["background"]), "viewgroup": True}


def question(name, key, yes_key):
    body_w = dlg.CARD_W - 2 * dlg.PAD
    half = (body_w - 8) // 2
    return dlg.card(name, 144, [
        tv("%s_tv_title" % name, dlg.PAD, 20, body_w, 48, key, size=17),
        dlg.group("%s_vg_buttons" % name, dlg.PAD, 84, body_w, 44, C["surface"], [
            tv("%s_tv_no" % name, 0, 0, half, 44, "no"),
            tv("%s_tv_yes" % name, half + 8, 0, half, 44, yes_key, colour=C["accent_text"])])])


def notice(name, icon):
    body_w = dlg.CARD_W - 2 * dlg.PAD
    return dlg.card(name, 144, [dlg.icon_at(name, icon),
                                tv("dialog_%s_tv_text" % name, dlg.PAD, 56, body_w, 64, name)])


def list_layout(short, top, rows, zorder):
    height = H - top
    template = lists.element("viewgroup", [
        ("name", "vg_listview_item_" + short), ("x", 0), ("y", 0), ("w", W),
        ("h", lists.ROW_H), ("part", 1), ("visible", "hide")], rows, indent="    ")
    root = lists.element("viewgroup", [
        ("name", "vg_listview_" + short), ("x", 0), ("y", 0), ("w", W), ("h", height),
        ("wmtview_x", 0), ("wmtview_y", top), ("wmtview_w", W), ("wmtview_h", height),
        ("flag", "v_scroll"), ("scroll_min_x", 0), ("scroll_max_x", W),
        ("scroll_min_y", -(height // 3)), ("scroll_max_y", 0),
        ("zorder", zorder), ("color", hexc(C["background"]))], [template])
    return "{\n" + root + ',\n  "add_layout": true\n}\n'


def setting_rows():
    p = "listview_record_set_"
    return [lists.text(p + "tv_title", 16, 20, 180, 24, 16, C["text"]),
            lists.text(p + "tv_value", 180, 20, 136, 24, 14, C["text_secondary"], "right"),
            lists.image(p + "iv_enter", 324, 20, 24, 24, ["enter"]),
            lists.image(p + "iv_line", 16, lists.ROW_H - 1, W - 32, 1, ["line"])]


def choice_rows():
    p = "listview_record_params_"
    return [lists.text(p + "tv_title", 16, 20, 260, 24, 16, C["text"]),
            lists.image(p + "iv_states", 320, 20, 24, 24, ["select", "selected"]),
            lists.image(p + "iv_line", 16, lists.ROW_H - 1, W - 32, 1, ["line"])]


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def write_layouts():
    write(os.path.join(LAYOUT, "orlo_record.view"), dlg.layout_text(screen()))
    write(os.path.join(LAYOUT, "orlo_record_new_name.view"), dlg.layout_text(name_view()))
    write(os.path.join(LAYOUT, "dialog", "record_back.dlg"),
          dlg.layout_text(question("record_back", "back_sure", "yes")))
    write(os.path.join(LAYOUT, "dialog", "record_remove.dlg"),
          dlg.layout_text(question("record_remove", "remove_sure", "remove")))
    for name, icon in NOTICES.items():
        write(os.path.join(LAYOUT, "dialog", name + ".dlg"), dlg.layout_text(notice(name, icon)))
    lists.FOCUS = C["accent_text"]
    lists.COVERED.add("record_operation")
    folder = os.path.join(LAYOUT, "listview")
    write(os.path.join(folder, "vg_listview_record_operation.listview"),
          list_layout("record_operation", LIST_TOP, lists.row_views("record_operation", C), 310))
    write(os.path.join(folder, "vg_listview_record_set.listview"),
          list_layout("record_set", TOP, setting_rows(), 320))
    write(os.path.join(folder, "vg_listview_record_params.listview"),
          list_layout("record_params", TOP, choice_rows(), 330))


def write_pictures():
    for theme in THEMES:
        c = colours(theme)
        out = os.path.join(ROOT, "quarn", "theme%d" % theme, "record")
        os.makedirs(out, exist_ok=True)
        ring = ('<circle cx="32" cy="32" r="29" fill="none" stroke="%s" stroke-width="2"/>'
                % c["text_secondary"])
        render(BUTTON, BUTTON, ring + '<circle cx="32" cy="32" r="16" fill="%s"/>' % c["accent"],
               os.path.join(out, "record.png"))
        render(BUTTON, BUTTON, ring + '<rect x="22" y="22" width="20" height="20" rx="3" '
               'fill="%s"/>' % c["accent"], os.path.join(out, "record_stop.png"))
        render(2, 24, '<rect width="2" height="24" fill="%s"/>' % c["accent_text"],
               os.path.join(out, "cursor.png"))


def merge_texts(path, texts, index):
    """Rewrites the given keys in place (new ones at the end); other lines stay as they are."""
    lines = []
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            lines = [line for line in f.read().splitlines() if line]
    for key, values in texts.items():
        entry = "<%s>%s</%s>" % (key, values[index], key)
        at = [i for i, line in enumerate(lines) if line.startswith("<%s>" % key)]
        if at:
            lines[at[0]] = entry
        else:
            lines.append(entry)
    write(path, "\n".join(lines) + "\n")


def write_texts():
    for index, language in enumerate(LANGUAGES):
        folder = os.path.join(ROOT, "str", language)
        merge_texts(os.path.join(folder, "record.ini.txt"), TEXTS, index)
        merge_texts(os.path.join(folder, "exception.ini.txt"), EXCEPTION_TEXTS, index)


def main():
    check()
    write_layouts()
    write_pictures()
    write_texts()


if __name__ == "__main__":
    main()
