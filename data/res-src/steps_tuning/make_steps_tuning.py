#!/usr/bin/env python3
"""Writes the step counter's and the sound tuning's layouts and pictures: the step screen
"orlo_step.view", the tuning screen "orlo_tune.view" with its ten sliders (each a "progress_bar"
with bar, knob and two segment pictures) under its title bar "orlo_tune_title.view" (theme1 and
theme2), the history and preset lists (theme1's "listview" folder), the dialogs "step_date",
"step_reset", "tune_set", "tune_reset", "tune_preset_tuning", "vsef_cover" and "vsef_remove", the
line icons and slider pictures into every theme (z:\\quarn\\themeN\\steps\\ and ...\\tune\\), and
the texts of "step.ini" and "vsef.ini" in English and simplified Chinese. The month picker reuses
the year and month wheel strips the settings dialogs draw.

Run from anywhere: python3 data/res-src/steps_tuning/make_steps_tuning.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "dialog"))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "settings"))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "settings_dialogs"))
from palette import THEMES, check, colours  # noqa: E402
from texts_file import put_texts  # noqa: E402
from svg_render import render  # noqa: E402
import make_dialogs as md  # noqa: E402
from make_settings import hexcolour, layout_text, stroked, text, write  # noqa: E402
import make_settings_dialogs as sd  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "res", "MIREL"))
W, H = 360, 480
STATUS_H = 32
TITLE_H = 64
ICON = 24
ROW_H = 56
SEGMENTS = 40
SEG_W, SEG_H, GAP = 3, 4, 2  # a piece of the filled bar, as tall as the bar
BAR_W = SEGMENTS * (SEG_W + GAP)  # 200: twenty segment places each side of the centre
# Each row: the label and its value ("Instruments:0", "Upper voice:-20") in a column of their own,
# 8 px or more clear of the slider, whose centre stays at x 234.
LABEL_W = 112
SLIDER_X = 132
KNOB = 16
SLIDER_H = 24
# Pages open over the settings page and the launcher; their lists (and the lists' title bars,
# stacked 10 above) over the pages.
PAGE_Z = 120
LIST_Z = 140

# Our own line drawings on the 24 px grid.
ICONS = {
    "step": '<path d="M8 3c2 0 3 3 3 6s-1 5-3 5-3-2-3-5 1-6 3-6z"/><path d="M6 17h4v2a2 2 0 0 1-4 0z"/>'
            '<path d="M16 7c2 0 3 3 3 6s-1 5-3 5-3-2-3-5 1-6 3-6z"/>',
    "reset": '<path d="M4 12a8 8 0 1 0 2.3-5.6"/><path d="M4 4v4h4"/>',
    "history": '<circle cx="12" cy="12" r="8"/><path d="M12 7v5l3 2"/>',
    "warning": '<path d="M12 3l9 17H3z"/><path d="M12 10v4"/><path d="M12 17v.5"/>',
    "set": '<path d="M6 4v16M12 4v16M18 4v16"/><circle cx="6" cy="14" r="2"/>'
           '<circle cx="12" cy="8" r="2"/><circle cx="18" cy="16" r="2"/>',
    "add": '<path d="M12 5v14M5 12h14"/>',
}

# Slider: (name, English label, Chinese label).
SLIDERS = [
    ("temperature", "Warmth", "温暖度"), ("bass_low", "Low bass", "低音下潜"),
    ("bass_elastic", "Bass punch", "低音弹性"), ("thickness", "Body", "厚度"),
    ("voice", "Voice", "人声"), ("woman_voice", "Upper voice", "女声"),
    ("tooth_bass", "Attack", "齿音低"), ("tooth_treble", "Sibilance", "齿音高"),
    ("instrument", "Instruments", "乐器"), ("air", "Air", "空气感"),
]

STEP_TEXTS = {
    "step_recrod": ("Step history", "计步记录"),
    "today": ("Steps today", "今日步数"),
    "reset_sure": ("Reset today's steps?", "重置今日步数？"),
    "date_title": ("Choose a month", "选择月份"),
}
VSEF_TEXTS = {
    "title": ("Sound tuning", "音效调节"),
    "save": ("Save preset", "保存预设"),
    "load": ("Load preset", "载入预设"),
    "add": ("New preset", "新建预设"),
    "range_title": ("Range", "调节范围"),
    "small": ("Small", "小"), "middle": ("Medium", "中"), "big": ("Large", "大"),
    "preset": ("Tuning", "调音"),
    "preset_user": ("My tuning", "自定义"),
    "preset_small": ("Built-in light", "内置轻度"),
    "preset_middle": ("Built-in strong", "内置强烈"),
    "reset_sure": ("Centre every slider?", "将所有滑块归中？"),
    "cover_sure": ("Overwrite this preset?", "覆盖此预设？"),
    "remove_sure": ("Remove this preset?", "删除此预设？"),
}
VSEF_TEXTS.update({s[0]: (s[1], s[2]) for s in SLIDERS})


def line(w, colour):
    return '<rect x="0" y="0" width="%d" height="1" fill="%s"/>' % (w, colour)


def draw_theme(theme):
    c = colours(theme)
    steps = os.path.join(ROOT, "quarn", "theme%d" % theme, "steps")
    tune = os.path.join(ROOT, "quarn", "theme%d" % theme, "tune")
    for folder in (steps, tune):
        os.makedirs(folder, exist_ok=True)
    for name in ("step", "reset", "history"):
        render(ICON, ICON, stroked(ICONS[name], c["text"]), os.path.join(steps, name + ".png"))
    render(48, 48, '<g transform="scale(2)">%s</g>' % stroked(ICONS["step"], c["accent_text"]),
           os.path.join(steps, "icon.png"))
    render(ICON, ICON, stroked(ICONS["warning"], "#E0A030"), os.path.join(steps, "warning.png"))
    render(W - 32, 1, line(W - 32, c["line"]), os.path.join(steps, "line.png"))
    for name in ("set", "reset"):
        render(ICON, ICON, stroked(ICONS[name], c["text"]), os.path.join(tune, name + ".png"))
    render(ICON, ICON, stroked(ICONS["add"], c["accent_text"]), os.path.join(tune, "add.png"))
    render(W - 32, 1, line(W - 32, c["line"]), os.path.join(tune, "line.png"))
    render(BAR_W, 4, '<rect x="0" y="0" width="%d" height="4" rx="2" fill="%s"/>' % (BAR_W, c["line"]),
           os.path.join(tune, "bar.png"))
    render(KNOB, KNOB, '<circle cx="8" cy="8" r="7" fill="%s"/>' % c["text"], os.path.join(tune, "knob.png"))
    # The filled part of a slider is these pieces laid edge to edge: one bar in the accent colour
    # from the centre to the knob, on either side, as the other sliders fill.
    seg = '<rect x="0" y="0" width="%d" height="%d" fill="%s"/>'
    render(SEG_W, SEG_H, seg % (SEG_W, SEG_H, c["accent_text"]), os.path.join(tune, "segment_up.png"))
    render(SEG_W, SEG_H, seg % (SEG_W, SEG_H, c["accent_text"]), os.path.join(tune, "segment_down.png"))


def image(name, x, y, w, h, pictures, hidden=False):
    node = {"name": name, "x": x, "y": y, "w": w, "h": h, "img_path": pictures}
    if hidden:
        node["visible"] = "hide"
    node["imageview"] = True
    return ("imageview", node)


def screen(name, children, y, h, z, c, content_h=None, extra=None):
    node = {"children": children, "name": name, "type": "wmt_view", "wmtview_x": 0, "wmtview_y": y,
            "wmtview_w": W, "wmtview_h": h, "x": 0, "y": 0, "w": W, "h": content_h or h, "zorder": z,
            "color": hexcolour(c["background"])}
    node.update(extra or {})
    node["viewgroup"] = True
    return node


def step_page(c):
    row = STATUS_H + 16
    children = [
        image("step_iv_back", 12, row, ICON, ICON, ["settings\\back.png"]),
        text("step_tv_title", 48, row - 2, 200, 28, 19, c["text"], "step.ini", "title"),
        image("step_iv_warning", 252, row, ICON, ICON, ["steps\\warning.png"], hidden=True),
        image("step_iv_history", 288, row, ICON, ICON, ["steps\\history.png"]),
        image("step_iv_reset", 324, row, ICON, ICON, ["steps\\reset.png"]),
        image("step_iv_icon", (W - 48) // 2, 150, 48, 48, ["steps\\icon.png"]),
        text("step_tv_step", 0, 214, W, 64, 48, c["text"], kind="center"),
        text("step_tv_today", 0, 282, W, 28, 16, c["text_secondary"], "step.ini", "today", kind="center"),
    ]
    return screen("vg_step_orlo", children, 0, H, PAGE_Z, c,
                  extra={"scroll_min_x": 0, "scroll_max_x": W})


def tune_title(c):
    row = STATUS_H + (TITLE_H - STATUS_H - ICON) // 2
    children = [
        image("tune_title_iv_back", 12, row, ICON, ICON, ["settings\\back.png"]),
        text("tune_title_tv_title", 48, row - 2, 160, 28, 19, c["text"], "vsef.ini", "title"),
        image("tune_title_iv_reset", 220, row, ICON, ICON, ["tune\\reset.png"]),
        image("tune_title_iv_set", 256, row, ICON, ICON, ["tune\\set.png"]),
        image("tune_title_iv_switch", W - 52, row, 40, ICON,
              ["settings\\switch_off.png", "settings\\switch_on.png"]),
    ]
    return screen("vg_tune_title_orlo", children, 0, TITLE_H, PAGE_Z + 10, c,
                  extra={"scroll_min_x": 0, "scroll_max_x": W})


def tune_page(c):
    step = 40
    children = []
    for i, (name, _, _) in enumerate(SLIDERS):
        y = 8 + i * step
        children.append(text("tune_tv_%s_val" % name, 16, y, LABEL_W, SLIDER_H, 14, c["text"], "vsef.ini",
                             name))
        bar = {"name": "tune_pb_" + name,
               "img_path": ["tune\\bar.png", "tune\\knob.png", "tune\\segment_down.png"],
               "img_focus_path": ["tune\\segment_up.png"],
               "style": "horizon", "x": SLIDER_X, "y": y, "w": BAR_W + 4, "h": SLIDER_H,
               "progress_bar": True}
        children.append(("progress_bar", bar))
    h = H - TITLE_H
    content = 16 + len(SLIDERS) * step
    # Pulled beyond its ends it follows at a third of the finger's pace, up to a third of its height.
    return screen("vg_tune_orlo", children, TITLE_H, h, PAGE_Z, c, content_h=max(h, content),
                  extra={"flag": "v_scroll", "scroll_min_x": 0, "scroll_max_x": W,
                         "scroll_min_y": -(h // 3), "scroll_max_y": max(0, content - h),
                         "content_x": 0, "content_y": 0, "content_w": W, "content_h": max(h, content)})


def list_layout(short, views, c):
    template = {"children": views, "name": "vg_listview_item_" + short, "x": 0, "y": 0, "w": W,
                "h": ROW_H, "part": 1, "visible": "hide", "viewgroup": True}
    top = STATUS_H + 56
    height = H - top
    root = {"children": [("viewgroup", template)], "name": "vg_listview_" + short, "x": 0, "y": 0,
            "w": W, "h": height, "wmtview_x": 0, "wmtview_y": top, "wmtview_w": W, "wmtview_h": height,
            "flag": "v_scroll", "scroll_min_x": 0, "scroll_max_x": W, "scroll_min_y": -(height // 3),
            "scroll_max_y": 0, "zorder": LIST_Z, "color": hexcolour(c["background"]), "viewgroup": True}
    return layout_text(root)


def lists(c):
    focus = {"focus_color": hexcolour(c["text"])}
    step = [text("listview_step_tv_title", 20, 16, 200, 24, 16, c["text"], extra=focus),
            text("listview_step_tv_step", 200, 16, 140, 24, 16, c["accent_text"], kind="right", extra=focus),
            image("listview_step_iv_line", 16, ROW_H - 1, W - 32, 1, ["steps\\line.png"])]
    save = [image("listview_tune_save_iv_head", 16, 16, ICON, ICON, ["tune\\add.png"]),
            text("listview_tune_save_tv_title", 52, 16, 280, 24, 16, c["text"], extra=focus),
            image("listview_tune_save_iv_line", 16, ROW_H - 1, W - 32, 1, ["tune\\line.png"])]
    load = [text("listview_tune_load_tv_title", 20, 16, 300, 24, 16, c["text"], extra=focus),
            image("listview_tune_load_iv_line", 16, ROW_H - 1, W - 32, 1, ["tune\\line.png"])]
    return {"step": list_layout("step", step, c), "tune_save": list_layout("tune_save", save, c),
            "tune_load": list_layout("tune_load", load, c)}


# ---- Dialogs ------------------------------------------------------------------------------------
C = md.C
BODY_W = md.CARD_W - 2 * md.PAD


def tv(name, x, y, w, h, ini, key, size=md.TEXT, colour=None, align="center"):
    return md.text_view(name, x, y, w, h, key, size=size, colour=colour, align=align, ini=ini)


def question(base, ini, key):
    return md.card(base, 144, [tv(base + "_tv_title", md.PAD, 20, BODY_W, 56, ini, key, size=17)]
                   + sd.yes_no(base, 84))


def step_date():
    base = "step_date"
    card = sd.wheels_dialog(base, "date_set", [("step_date_iv_year", 72, 88, "wheel_year"),
                                               ("step_date_iv_month", 176, 64, "wheel_month")])
    card["children"][0] = tv(base + "_tv_title", md.PAD, 12, BODY_W, 36, "step.ini", "date_title", size=19)
    return card


def choice_rows(base, rows, y):
    out = []
    for word, key in rows:
        mark = md.image_view("%s_iv_%s_select" % (base, word), BODY_W - sd.MARK - 8, 10, sd.MARK, sd.MARK,
                             [sd.pic("mark_off"), sd.pic("mark_on")])
        out.append(md.group("%s_vg_%s" % (base, word), md.PAD, y, BODY_W, 44, C["surface"], [
            tv("%s_tv_%s" % (base, word), 8, 0, BODY_W - sd.MARK - 24, 44, "vsef.ini", key, align="left"),
            mark]))
        y += 48
    return out, y


def tune_set():
    base = "tune_set"
    rows = [tv(base + "_tv_title", md.PAD, 12, BODY_W, 36, "vsef.ini", "title", size=19),
            md.group(base + "_vg_default", md.PAD, 56, BODY_W, 44, C["surface"], [
                tv(base + "_tv_default", 8, 0, 120, 44, "vsef.ini", "preset", align="left"),
                tv(base + "_tv_default_select", 128, 0, BODY_W - 136, 44, "vsef.ini", "preset_user",
                   colour=C["accent_text"], align="right")]),
            tv(base + "_tv_range_title", md.PAD + 8, 104, BODY_W, 28, "vsef.ini", "range_title",
               size=14, align="left")]
    choices, y = choice_rows(base, [("small", "small"), ("middle", "middle"), ("big", "big")], 132)
    half = (BODY_W - 8) // 2
    buttons = [tv(base + "_tv_save", md.PAD, y + 8, half, 44, "vsef.ini", "save"),
               tv(base + "_tv_load", md.PAD + half + 8, y + 8, half, 44, "vsef.ini", "load")]
    return md.card(base, y + 64, rows + choices + buttons)


def tune_preset_tuning():
    base = "tune_preset_tuning"
    rows = [tv(base + "_tv_title", md.PAD, 12, BODY_W, 36, "vsef.ini", "preset", size=19)]
    choices, y = choice_rows(base, [("small", "preset_small"), ("middle", "preset_middle"),
                                    ("big", "preset_user")], 56)
    rows += choices
    rows.append(sd.plate(base + "_vg_back", y + 12, "done"))
    return md.card(base, y + 72, rows)


DIALOGS = {
    "step_date": step_date,
    "step_reset": lambda: question("step_reset", "step.ini", "reset_sure"),
    "tune_set": tune_set,
    "tune_reset": lambda: question("tune_reset", "vsef.ini", "reset_sure"),
    "tune_preset_tuning": tune_preset_tuning,
    "vsef_cover": lambda: question("vsef_cover", "vsef.ini", "cover_sure"),
    "vsef_remove": lambda: question("vsef_remove", "vsef.ini", "remove_sure"),
}


def write_texts(file_name, texts):
    for column, language in ((0, "english"), (1, "simplified_chinese")):
        path = os.path.join(ROOT, "str", language, file_name + ".txt")
        put_texts(path, [(k, v[column]) for k, v in texts.items()])


def main():
    check()
    for theme in THEMES:
        draw_theme(theme)
    for theme in (1, 2):
        c = colours(theme)
        folder = os.path.join(ROOT, "layout", "theme%d" % theme)
        write(os.path.join(folder, "orlo_step.view"), layout_text(step_page(c)))
        write(os.path.join(folder, "orlo_tune.view"), layout_text(tune_page(c)))
        write(os.path.join(folder, "orlo_tune_title.view"), layout_text(tune_title(c)))
    for short, body in lists(colours(1)).items():
        write(os.path.join(ROOT, "layout", "theme1", "listview", "vg_listview_%s.listview" % short), body)
    for name, make in DIALOGS.items():
        write(os.path.join(md.LAYOUT, name + ".dlg"), md.layout_text(make()))
    write_texts("step.ini", STEP_TEXTS)
    write_texts("vsef.ini", VSEF_TEXTS)
    return 0


if __name__ == "__main__":
    sys.exit(main())
