#!/usr/bin/env python3
"""Draws the play settings pictures into every theme (z:\\quarn\\themeN\\play_settings\\): the
gain and line-out switches, the slider's track, fill, knob and disabled look, the option marks
and the line-out warning; writes the list layout "vg_listview_play_set.listview" (theme1's
"listview" folder) and the eleven dialog layouts of theme1's "dialog" folder; adds the texts of
"play_settings.ini" in English and simplified Chinese.

The warning picture carries no words: the dialog's texts come from the language files, and the
same drawing stands in all twelve language slots of its layout element.

Run from anywhere, after make_settings.py and make_dialogs.py (it replaces their plain cards of
these dialogs): python3 data/res-src/play_settings/make_play_settings.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from palette import THEMES, check, colours  # noqa: E402
from texts_file import put_texts  # noqa: E402
from svg_render import render  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "module_label"))
from make_module_label import hexcolour, layout_text  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "res", "MIREL"))
W, H = 360, 480
STATUS_H, TITLE_H, ROW_H = 32, 56, 56
ICON = 24
CARD_W = 312
PAD = 16
BAR_W, BAR_H = CARD_W - 2 * PAD, 48
TRACK_W, TRACK_H, KNOB = BAR_W - 24, 6, 20
OPTION_H = 44
TEXTS_FILE = "play_settings.ini"
LINE = 'fill="none" stroke="%s" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"'

# Row titles in list order, then the value words and the dialogs' own texts: key -> (en, zh).
TEXTS = {
    "play_mode": ("Play mode", "播放模式"), "output": ("Line out", "线路输出"),
    "dsd_output": ("DSD output", "DSD 输出"), "dsd_gain": ("DSD gain", "DSD 增益"),
    "break_point": ("Resume playback", "断点播放"), "gapless_play": ("Gapless playback", "无缝播放"),
    "digital_volume_max": ("Fixed digital volume", "锁定数字音量"),
    "max_vol": ("Maximum volume", "最大音量"), "default_vol": ("Start volume", "开机音量"),
    "fade": ("Fade in and out", "淡入淡出"), "gain": ("High gain", "高增益"),
    "replaygain_type": ("ReplayGain", "回放增益"), "balance": ("Balance", "左右平衡"),
    "digital_filter": ("Digital filter", "数字滤波器"), "file_skip": ("Skip unplayable files", "跳过无法播放的文件"),
    "album_skip": ("Skip to next album", "按专辑跳转"),
    "order": ("In order", "顺序播放"), "single": ("Repeat one", "单曲循环"), "random": ("Shuffle", "随机播放"),
    "loop": ("Repeat all", "列表循环"), "d2p": ("D2P", "D2P"), "dop": ("DoP", "DoP"),
    "native": ("Native", "原生"), "off": ("Off", "关闭"), "track": ("Track", "曲目"),
    "position": ("Track and position", "曲目与位置"), "memory": ("Last used", "记忆"),
    "track_gain": ("Track gain", "曲目增益"), "album_gain": ("Album gain", "专辑增益"),
    "sharp": ("Sharp roll-off", "陡峭滚降"), "slow": ("Slow roll-off", "缓慢滚降"),
    "mp_sharp": ("Minimum phase, sharp", "最小相位陡峭"), "mp_slow": ("Minimum phase, slow", "最小相位缓慢"),
    "apodizing_sharp": ("Apodizing, sharp", "切趾陡峭"), "apodizing_slow": ("Apodizing, slow", "切趾缓慢"),
    "corrected_mp_sharp": ("Corrected minimum phase", "校正最小相位"), "brick_wall": ("Brick wall", "砖墙"),
    "default_vol_fixed": ("Start at a fixed volume", "使用固定开机音量"),
    "sound_field": ("Sound field", "声场"), "done": ("Done", "完成"),
    "line_out_title": ("Turn on line out?", "开启线路输出？"),
    "line_out_warning": ("Line out plays at full level. Unplug your headphones first.",
                         "线路输出为满电平输出，请先拔下耳机。"),
    "confirm": ("Turn on", "开启"), "cancel": ("Cancel", "取消"),
}
ROWS = ["play_mode", "output", "dsd_output", "dsd_gain", "break_point", "gapless_play",
        "digital_volume_max", "max_vol", "default_vol", "fade", "gain", "replaygain_type", "balance",
        "digital_filter", "file_skip", "album_skip"]

# Choice dialogs: base name, title key, [(option word, text key)], row height.
CHOICES = [
    ("settings_play_mode", "play_mode",
     [("order", "order"), ("single", "single"), ("random", "random"), ("loop", "loop")], OPTION_H),
    ("settings_break_play", "break_point",
     [("off", "off"), ("track", "track"), ("position", "position")], OPTION_H),
    ("settings_dsd_output", "dsd_output", [("d2p", "d2p"), ("dop", "dop"), ("native", "native")],
     OPTION_H),
    ("settings_replaygain", "replaygain_type",
     [("off", "off"), ("track", "track_gain"), ("album", "album_gain")], OPTION_H),
    # The filters this device's DAC takes (types 0 to 3); the dialog's code knows all eight.
    ("settings_digital_filter", "digital_filter",
     [(w, w) for w in ("sharp", "slow", "mp_sharp", "mp_slow")], 40),
]
SLIDERS = [("settings_balance", "balance"), ("settings_max_vol", "max_vol"),
           ("settings_default_vol", "default_vol"), ("settings_dsd_gain", "dsd_gain")]


def mix(a, b, t):
    """The colour t of the way from a to b."""
    pa = [int(a.lstrip("#")[i:i + 2], 16) for i in (0, 2, 4)]
    pb = [int(b.lstrip("#")[i:i + 2], 16) for i in (0, 2, 4)]
    return "#%02X%02X%02X" % tuple(round(x + (y - x) * t) for x, y in zip(pa, pb))


def pill(on, c, label_body):
    """A switch plate with a sign on the side the knob leaves free."""
    plate = c["accent"] if on else c["line"]
    knob = 26 if on else 14
    sign_x = 4 if on else 22
    return ('<rect x="1" y="3" width="38" height="18" rx="9" fill="%s"/>'
            '<circle cx="%d" cy="12" r="7" fill="#FFFFFF"/>'
            '<g transform="translate(%d 6) scale(0.5)" %s>%s</g>'
            % (plate, knob, sign_x, LINE % "#FFFFFF", label_body))


def warning(c):
    """Headphones beside a speaker cable, with a caution sign: no words."""
    return ('<g %s><path d="M14 44v-8a18 18 0 0 1 36 0v8"/><rect x="10" y="42" width="10" height="16" rx="3"/>'
            '<rect x="44" y="42" width="10" height="16" rx="3"/></g>'
            '<g %s><path d="M72 14l22 40h-44z" fill="%s" stroke="%s"/></g>'
            '<g %s><path d="M72 30v11"/><path d="M72 48v.01"/></g>'
            % (LINE % c["text_secondary"], LINE % c["accent_text"], c["surface"], c["accent_text"],
               LINE % c["accent_text"]))


def draw_theme(theme):
    c = colours(theme)
    out = os.path.join(ROOT, "quarn", "theme%d" % theme, "play_settings")
    os.makedirs(out, exist_ok=True)
    gain = '<path d="M5 17l7-7 7 7"/><path d="M5 11l7-7 7 7"/>'  # a double chevron: more level
    # Line out is a plain switch: a sign inside it read as an arrow to another page.
    for on in (False, True):
        tag = "on" if on else "off"
        render(40, 24, pill(on, c, gain), os.path.join(out, "gain_%s.png" % ("high" if on else "low")))
        render(40, 24, pill(on, c, ""), os.path.join(out, "line_out_%s.png" % tag))
    rx = TRACK_H // 2
    bar = '<rect x="0" y="0" width="%d" height="%d" rx="%d" fill="%s"/>'
    render(TRACK_W, TRACK_H, bar % (TRACK_W, TRACK_H, rx, c["line"]), os.path.join(out, "slider_track.png"))
    render(TRACK_W, TRACK_H, bar % (TRACK_W, TRACK_H, rx, c["accent_text"]), os.path.join(out, "slider_fill.png"))
    render(TRACK_W, TRACK_H, bar % (TRACK_W, TRACK_H, rx, mix(c["text_secondary"], c["surface"], 0.5)),
           os.path.join(out, "slider_fill_off.png"))
    # Drawn over the track: nothing while the slider works, a veil of the card while it rests.
    render(TRACK_W, TRACK_H, "", os.path.join(out, "slider_clear.png"))
    render(TRACK_W, TRACK_H, (bar % (TRACK_W, TRACK_H, rx, c["surface"])).replace("/>", ' fill-opacity="0.45"/>'),
           os.path.join(out, "slider_veil.png"))
    render(KNOB, KNOB, '<circle cx="10" cy="10" r="8" fill="%s" stroke="%s" stroke-width="2"/>'
           % (c["on_accent"], c["accent_text"]), os.path.join(out, "slider_knob.png"))
    render(ICON, ICON, '<circle cx="12" cy="12" r="8" fill="none" stroke="%s" stroke-width="2"/>'
           % c["text_secondary"], os.path.join(out, "option_off.png"))
    render(ICON, ICON, '<circle cx="12" cy="12" r="8" fill="none" stroke="%s" stroke-width="2"/>'
           '<circle cx="12" cy="12" r="4" fill="%s"/>' % (c["accent_text"], c["accent_text"]),
           os.path.join(out, "option_on.png"))
    render(104, 64, warning(c), os.path.join(out, "warning.png"))


def pic(name):
    return "play_settings\\%s.png" % name


def text(name, x, y, w, h, size, colour, key=None, kind="left", extra=None):
    node = {"name": name}
    if key:
        node.update({"ini": TEXTS_FILE, "text": key})
    node.update({"type": kind, "color": hexcolour(colour), "x": x, "y": y, "w": w, "h": h, "size": size})
    node.update(extra or {})
    node["textview"] = True
    return ("textview", node)


def image(name, x, y, w, h, pictures, focus=None):
    node = {"name": name, "x": x, "y": y, "w": w, "h": h, "img_path": pictures}
    if focus:
        node["img_focus_path"] = focus
    node["imageview"] = True
    return ("imageview", node)


def group(name, x, y, w, h, children, colour=None):
    node = {"children": children, "name": name, "x": x, "y": y, "w": w, "h": h}
    if colour:
        node["color"] = hexcolour(colour)
    node["viewgroup"] = True
    return ("viewgroup", node)


def list_layout(c):
    p = "listview_play_set_"
    locked = mix(c["text_secondary"], c["background"], 0.55)
    views = [
        text(p + "tv_title", 20, 16, 200, 24, 16, c["text"], extra={"focus_color": hexcolour(locked)}),
        text(p + "tv_attr", 176, 18, 140, 20, 13, c["text_secondary"], kind="right",
             extra={"focus_color": hexcolour(locked)}),
        image(p + "iv_attr", 304, 16, 40, 24,
              ["settings\\switch_off.png", "settings\\switch_on.png", pic("gain_low"), pic("gain_high"),
               pic("line_out_off"), pic("line_out_on")]),
        image(p + "iv_enter", 324, 16, ICON, ICON, ["settings\\arrow.png"]),
        image(p + "iv_line", 16, ROW_H - 1, W - 32, 1, ["settings\\line.png"]),
    ]
    template = {"children": views, "name": "vg_listview_item_play_set", "x": 0, "y": 0, "w": W,
                "h": ROW_H, "part": 1, "visible": "hide", "viewgroup": True}
    top = STATUS_H + TITLE_H
    height = H - top
    root = {"children": [("viewgroup", template)], "name": "vg_listview_play_set", "x": 0, "y": 0,
            "w": W, "h": height, "wmtview_x": 0, "wmtview_y": top, "wmtview_w": W, "wmtview_h": height,
            "flag": "v_scroll", "scroll_min_x": 0, "scroll_max_x": W, "scroll_min_y": -(height // 3),
            "scroll_max_y": 0, "zorder": 10, "color": hexcolour(c["background"]), "viewgroup": True}
    return layout_text(root)


def card(base, h, children, c):
    """The dialog's layer: centred, on the surface colour, framed by one-pixel lines drawn last."""
    frame = [group("dialog_%s_vg_line_%s" % (base, side), x, y, w, lh, [], c["line"])
             for side, x, y, w, lh in (("top", 0, 0, CARD_W, 1), ("bottom", 0, h - 1, CARD_W, 1),
                                       ("left", 0, 0, 1, h), ("right", CARD_W - 1, 0, 1, h))]
    return {"children": children + frame, "name": "vg_dialog_" + base, "type": "wmt_view",
            "wmtview_x": (W - CARD_W) // 2, "wmtview_y": (H - h) // 2, "wmtview_w": CARD_W,
            "wmtview_h": h, "x": 0, "y": 0, "w": CARD_W, "h": h, "color": hexcolour(c["surface"]),
            "viewgroup": True}


def title(base, key, c, w=CARD_W - 2 * PAD):
    return text(base + "_tv_title", PAD, 12, w, 32, 19, c["text"], key)


def back(base, y, c, name=None, key="done"):
    name = name or base + "_vg_back"
    return group(name, PAD, y, CARD_W - 2 * PAD, OPTION_H,
                 [text(name.replace("_vg_", "_tv_"), 0, 0, CARD_W - 2 * PAD, OPTION_H, 16,
                       c["accent_text"], key, "center")], c["plate"])


def slider_dialog(base, key, c):
    children = [title(base, key, c, 200),
                text(base + "_tv_val", CARD_W - PAD - 80, 14, 80, 28, 19, c["accent_text"], kind="right")]
    y = 56
    if base == "settings_default_vol":
        # The switch reads "on" in its first picture: the state is the default volume's being off.
        children += [group(base + "_vg_type", PAD, y, CARD_W - 2 * PAD, 40, [
            text(base + "_tv_type", 0, 8, 200, 24, 16, c["text"], "default_vol_fixed"),
            image(base + "_iv_type", CARD_W - 2 * PAD - 40, 8, 40, 24,
                  ["settings\\switch_on.png", "settings\\switch_off.png"])])]
        y += 48
    children.append(("progress_bar", {
        "name": base + "_pb", "img_path": [pic("slider_track"), pic("slider_knob"), pic("slider_clear")],
        "img_focus_path": [pic("slider_fill"), pic("slider_knob"), pic("slider_fill_off"), pic("slider_veil")],
        "style": "horizon", "color": hexcolour(c["text_secondary"]),
        "x": PAD, "y": y, "w": BAR_W, "h": BAR_H, "progress_bar": True}))
    y += BAR_H + 12
    children.append(back(base, y, c))
    return card(base, y + OPTION_H + PAD, children, c)


def choice_dialog(base, key, options, row_h, c):
    children = [title(base, key, c)]
    y = 52
    for word, text_key in options:
        mark = image(base + "_iv_%s_select" % word, CARD_W - 2 * PAD - ICON - 8, (row_h - ICON) // 2, ICON, ICON,
                     [pic("option_off"), pic("option_on")])
        label = text(base + "_tv_" + word, 8, 0, CARD_W - 2 * PAD - ICON - 24, row_h, 16, c["text"], text_key,
                     "left")
        children.append(group(base + "_vg_" + word, PAD, y, CARD_W - 2 * PAD, row_h, [label, mark]))
        y += row_h
    children.append(back(base, y + 8, c))
    return card(base, y + 8 + OPTION_H + PAD, children, c)


def output_select(c):
    base = "output_select"
    half = (CARD_W - 3 * PAD) // 2
    children = [
        title(base, "line_out_title", c),
        image(base + "_iv_warning", (CARD_W - 104) // 2, 52, 104, 64, [pic("warning")] * 8, [pic("warning")] * 4),
        text(base + "_tv_warning", PAD, 124, CARD_W - 2 * PAD, 48, 13, c["text_secondary"], "line_out_warning",
             "center", {"measure": 1}),
        group(base + "_vg_cancel", PAD, 184, half, OPTION_H,
              [text(base + "_tv_cancel", 0, 0, half, OPTION_H, 16, c["text"], "cancel", "center")], c["plate"]),
        group(base + "_vg_sure", 2 * PAD + half, 184, half, OPTION_H,
              [text(base + "_tv_sure", 0, 0, half, OPTION_H, 16, c["on_accent"], "confirm", "center")], c["accent"]),
    ]
    return card(base, 184 + OPTION_H + PAD, children, c)


def sound_field(c):
    base = "settings_sound_field"
    return card(base, 124, [title(base, "sound_field", c), back(base, 60, c)], c)


def write(path, text_):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text_)


def write_layouts():
    c = colours(1)
    folder = os.path.join(ROOT, "layout", "theme1")
    write(os.path.join(folder, "listview", "vg_listview_play_set.listview"), list_layout(c))
    dialogs = {base: slider_dialog(base, key, c) for base, key in SLIDERS}
    dialogs.update({base: choice_dialog(base, key, options, row_h, c) for base, key, options, row_h in CHOICES})
    dialogs["output_select"] = output_select(c)
    dialogs["settings_sound_field"] = sound_field(c)
    for base, root in dialogs.items():
        write(os.path.join(folder, "dialog", base + ".dlg"), layout_text(root))


def write_texts():
    """Replaces this script's keys and keeps the file's others."""
    for column, language in ((0, "english"), (1, "simplified_chinese")):
        path = os.path.join(ROOT, "str", language, TEXTS_FILE + ".txt")
        put_texts(path, [(k, v[column]) for k, v in TEXTS.items()])


def main():
    check()
    assert all(r in TEXTS for r in ROWS)
    for theme in THEMES:
        draw_theme(theme)
    write_layouts()
    write_texts()
    return 0


if __name__ == "__main__":
    sys.exit(main())
