#!/usr/bin/env python3
"""Writes the layouts of the setting dialogs (sliders, font size, colour, clock format, clock
and date wheels, language wheel, the two shutdown countdowns, the system choices, time-set menu,
factory reset, sleep time and theme dialogs with their notices) into
z:\\layout\\theme1\\dialog\\, their pictures into every theme (quarn\\theme<n>\\set_dialog\\) and
their texts into the English and simplified Chinese "set_dialog.ini" and "restore.ini" sources.

The cards follow the dialog script's design (make_dialogs.py): a 312 px surface card framed
by a line. Wheel strips hold figures only, one 30 px row per value with a blank row above and
below, so the chosen value stands in the middle of a 90 px window. The colour dialog's icon,
swatches and tracks are 32-bit pictures that the dialog repaints, kept out of the theme tint.

Run from anywhere: python3 data/res-src/settings_dialogs/make_settings_dialogs.py
"""
import os
import sys
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "dialog"))
from palette import THEMES, check, colours  # noqa: E402
from svg_render import render  # noqa: E402
import make_dialogs as md  # noqa: E402

ROOT = md.ROOT
FOLDER = "set_dialog"
INI = "set_dialog.ini"
FONT = "Noto Sans"
ROW = 30
BODY_W = md.CARD_W - 2 * md.PAD
TRACK_W, TRACK_H = 248, 6
COLOR_TRACK_H = 10
KNOB = 22
SWITCH_W, SWITCH_H = 48, 28
MARK = 24
SWATCH = 36
ICON = 48
C = md.C

TEXTS = {
    "bkl_time": ("Screen off after (s)", "自动息屏时间（秒）"),
    "bkl_timer": ("Turn the screen off", "自动息屏"),
    "brightness": ("Brightness", "亮度"),
    "powersave_time": ("Power off when idle (min)", "闲置关机时间（分钟）"),
    "powersave": ("Power off when idle", "闲置自动关机"),
    "font_size": ("Font size", "字体大小"),
    "small": ("Small", "小"),
    "middle": ("Medium", "中"),
    "big": ("Large", "大"),
    "color": ("Theme colour", "主题颜色"),
    "color_on": ("Tint the theme", "主题着色"),
    "hue": ("Hue", "色相"),
    "saturation": ("Saturation", "饱和度"),
    "clock": ("Time format", "时间格式"),
    "h12": ("12-hour", "12 小时制"),
    "h24": ("24-hour", "24 小时制"),
    "clock_set": ("Set the time", "设置时间"),
    "date_set": ("Set the date", "设置日期"),
    "language": ("Language", "语言"),
    "yes": ("OK", "确定"),
    "no": ("Cancel", "取消"),
    "done": ("Done", "完成"),
    "save_title": ("Power saving", "省电关机"),
    "sleep_title": ("Sleep timer", "睡眠定时"),
    "shutdown_in": ("The player turns off in", "播放器即将关机，剩余秒数"),
    "power_off_now": ("Turn off now", "立即关机"),
    # System choices, time set, reset, sleep time, theme.
    "update_type": ("Library update", "媒体库更新方式"),
    "manual": ("Manual", "手动"),
    "auto": ("Automatic", "自动"),
    "usb_mode": ("USB mode", "USB 模式"),
    "usb": ("USB storage", "USB 存储"),
    "dac": ("USB DAC", "USB 解码"),
    "adb": ("Debugging", "调试模式"),
    "rotation": ("Screen rotation", "屏幕旋转"),
    "rotation_off": ("Off", "关闭"),
    "rotation_180": ("Turned by 180°", "旋转 180°"),
    "rotation_auto": ("Automatic", "自动"),
    "screensaver": ("Screensaver", "屏保"),
    "screensaver_off": ("Off", "关闭"),
    "album_cover": ("Album cover", "专辑封面"),
    "custom_cover": ("My pictures", "自定义图片"),
    "custom_cover_help": ("Copy your pictures into the folder \"screensavers\" on the memory card.",
                          "请将图片复制到存储卡的 \"screensavers\" 文件夹中。"),
    "time_set": ("Date and time", "日期和时间"),
    "restore_title": ("Restore the factory settings?", "恢复出厂设置？"),
    "restore_rm_data": ("Also erase my data", "同时清除用户数据"),
    "restore_yes": ("Restore", "恢复"),
    "sleep_time": ("Sleep after (min)", "睡眠时间（分钟）"),
    "sleep_timer": ("Sleep timer", "睡眠定时"),
    "theme": ("Theme", "主题"),
    "theme_1": ("Night blue", "夜蓝"),
    "theme_2": ("Classic dark", "经典深色"),
    "theme_3": ("Teal night", "青色夜晚"),
    "theme_4": ("Warm paper", "暖色纸张"),
    "theme_5": ("Amber night", "琥珀夜晚"),
    "theme_6": ("Violet day", "紫色白昼"),
    "theme_self": ("Theme packages", "主题包"),
    "no_theme": ("No theme package in the folder \"theme\" of the memory card",
                 "存储卡的 \"theme\" 文件夹中没有主题包"),
    "error_theme": ("This theme package cannot be used", "无法使用此主题包"),
}

# "restore.ini": the reset's own texts.
RESTORE_TEXTS = {
    "title": ("Restore defaults", "恢复出厂设置"),
    "reboot": ("Restoring, please wait…", "正在恢复，请稍候…"),
}


def tv(name, x, y, w, h, key=None, size=md.TEXT, colour=None, align="center"):
    return md.text_view(name, x, y, w, h, key, size=size, colour=colour, align=align, ini=INI)


def pic(name):
    return "%s\\%s.png" % (FOLDER, name)


def with_focus(view, paths):
    """Image views list focus pictures after their pictures; the key order decides the kind."""
    del view["imageview"]
    view["img_focus_path"] = paths
    view["imageview"] = True
    return view


def plate(name, y, key, colour=None):
    return md.group(name, md.PAD, y, BODY_W, 44, colour or C["plate"],
                    [tv(name + "_tv", 0, 0, BODY_W, 44, key)])


def title(base, key):
    return tv(base + "_tv_title", md.PAD, 12, BODY_W, 36, key, size=19)


def progress_bar(name, x, y, w, h, images, focus):
    bar = {"name": name}
    bar["img_path"] = images
    if focus:
        bar["img_focus_path"] = focus
    bar.update({"style": "horizon", "x": x, "y": y, "w": w, "h": h,
                "color": md.hexcolour(C["text_secondary"]), "progress_bar": True})
    return bar


def switch_row(base, y, key, pictures):
    return [tv(base + "_tv_type", md.PAD, y, BODY_W - SWITCH_W - 8, 44, key, align="left"),
            md.image_view(base + "_iv_type", md.CARD_W - md.PAD - SWITCH_W, y + 8, SWITCH_W,
                          SWITCH_H, [pic(p) for p in pictures])]


def slider_dialog(base, key, switch_key, remain=False):
    """Enabled: fill and no top picture; disabled: grey fill and a veil over the track."""
    bar = progress_bar(base + "_pb", md.PAD, 96, BODY_W, 64,
                       [pic("slider_track"), pic("slider_knob")],
                       [pic("slider_fill"), pic("slider_knob_f"), pic("slider_fill_off"),
                        pic("slider_veil")])
    children = [title(base, key),
                tv(base + "_tv_val", md.PAD, 52, BODY_W, 40, size=28, colour=C["accent_text"]),
                bar]
    y = 168
    if remain:
        # The time left before the player sleeps (empty while the timer is off).
        children.append(tv(base + "_tv_remain_time", md.PAD, y, BODY_W, 28, size=16,
                           colour=C["text_secondary"]))
        y += 32
    if switch_key:
        # Picture 0 while the timer is on.
        children += switch_row(base, y, switch_key, ["switch_on", "switch_off"])
        y += 52
    children.append(plate(base + "_vg_back", y, "done"))
    return md.card(base, y + 60, children)


def choice_dialog(base, key, choices, closing="back"):
    rows = [title(base, key)]
    y = 56
    for word, text_key in choices:
        mark = md.image_view("%s_iv_%s_select" % (base, word), BODY_W - MARK - 8, 10, MARK, MARK,
                             [pic("mark_off"), pic("mark_on")])
        rows.append(md.group("%s_vg_%s" % (base, word), md.PAD, y, BODY_W, 44, C["surface"], [
            tv("%s_tv_%s" % (base, word), 8, 0, BODY_W - MARK - 24, 44, text_key, align="left"),
            mark]))
        y += 48
    rows.append(plate("%s_vg_%s" % (base, closing), y + 12, "done"))
    return md.card(base, y + 72, rows)


def color_dialog():
    base = "settings_color"
    clear = pic("color_fill_clear")

    def color_bar(name, y, track):
        return progress_bar(name, md.PAD, y, BODY_W, 40, [pic(track), pic("slider_knob")],
                            [clear, pic("slider_knob_f")])

    def label(name, y, key):
        return [tv(name + "_tv_label", md.PAD, y, 160, 28, key, size=13,
                   colour=C["text_secondary"], align="left"),
                tv(name, md.CARD_W - md.PAD - 60, y, 60, 28, size=16, align="right")]

    swatches = []
    gap = (BODY_W - 5 * SWATCH) // 4
    for i in range(5):
        swatches.append(md.image_view("settings_color_iv_color_%d" % i,
                                      md.PAD + i * (SWATCH + gap), 274, SWATCH, SWATCH,
                                      [pic("color_swatch_%d" % i)]))
    children = [title(base, "color"),
                md.image_view("settings_color_iv_icon", md.PAD, 56, ICON, ICON, [pic("color_icon")]),
                tv("settings_color_tv_type", md.PAD + ICON + 12, 58, 140, 44, "color_on",
                   align="left"),
                # Picture 1 while the tint is on.
                md.image_view("settings_color_iv_type", md.CARD_W - md.PAD - SWITCH_W, 66,
                              SWITCH_W, SWITCH_H, [pic("switch_off"), pic("switch_on")])]
    children += label("settings_color_tv_attr", 116, "hue")
    children.append(color_bar("settings_color_pb", 144, "color_track_hue"))
    children += label("settings_color_brightness_tv_attr", 192, "saturation")
    children.append(color_bar("settings_color_brightness_pb", 220, "color_track_sat"))
    children += swatches
    children.append(plate(base + "_vg_back", 326, "done"))
    return md.card(base, 386, children)


def wheel_window(base, x, w, top):
    """The band behind the chosen row of a wheel."""
    return md.group("%s_vg_band_%d" % (base, x), x, top + ROW, w, ROW, C["plate"], [])


def yes_no(base, y):
    half = (BODY_W - 8) // 2
    return [md.group(base + "_vg_no", md.PAD, y, half, 44, C["plate"],
                     [tv(base + "_tv_no", 0, 0, half, 44, "no")]),
            md.group(base + "_vg_yes", md.PAD + half + 8, y, half, 44, C["accent"],
                     [tv(base + "_tv_yes", 0, 0, half, 44, "yes", colour=C["on_accent"])])]


def wheels_dialog(base, key, wheels, top=64):
    """wheels: (view name, x, width, strip)."""
    children = [title(base, key)]
    for name, x, w, strip in wheels:
        children.append(wheel_window(base, x, w, top))
    for name, x, w, strip in wheels:
        children.append(md.image_view(name, x, top, w, 3 * ROW, [pic(strip)]))
    children += yes_no(base, top + 3 * ROW + 24)
    return md.card(base, top + 3 * ROW + 24 + 60, children)


def clock_set_dialog():
    base = "settings_clock_set"
    w = 72
    x0 = (md.CARD_W - 2 * w - 24) // 2
    card = wheels_dialog(base, "clock_set", [
        (base + "_iv_hour", x0, w, "wheel_hour"),
        (base + "_iv_minute", x0 + w + 24, w, "wheel_minute")])
    card["children"].insert(1, tv(base + "_tv_colon", x0 + w, 64 + ROW, 24, ROW, size=20))
    return card


def date_set_dialog():
    base = "date_set"
    widths = [88, 64, 64]
    gap = 16
    x = (md.CARD_W - sum(widths) - 2 * gap) // 2
    wheels = []
    for word, w in zip(("year", "month", "day"), widths):
        wheels.append(("date_set_iv_" + word, x, w, "wheel_" + word))
        x += w + gap
    return wheels_dialog(base, "date_set", wheels)


def language_dialog():
    base = "settings_language"
    w = 160
    x = (md.CARD_W - w) // 2
    # The window runs from y 45 to 135; the cursor marks the middle row.
    card = wheels_dialog(base, "language", [(base + "_iv_language", x, w, "wheel_language")],
                         top=45)
    card["children"].append(md.image_view(base + "_iv_cursor", x, 45 + ROW, w, ROW,
                                          [pic("wheel_cursor")]))
    return card


def countdown_dialog(base, prefix, title_key):
    half = (BODY_W - 8) // 2
    return md.card(base, 232, [
        title(base, title_key),
        tv(prefix + "_tv_label", md.PAD, 52, BODY_W, 28, "shutdown_in", size=13,
           colour=C["text_secondary"]),
        tv(prefix + "_tv_time", md.PAD, 84, BODY_W, 64, size=48, colour=C["accent_text"]),
        md.group(prefix + "_vg_cancel", md.PAD, 168, half, 44, C["plate"],
                 [tv(prefix + "_tv_cancel", 0, 0, half, 44, "no")]),
        md.group(prefix + "_vg_sure", md.PAD + half + 8, 168, half, 44, C["accent"],
                 [tv(prefix + "_tv_sure", 0, 0, half, 44, "power_off_now",
                     colour=C["on_accent"])])])


def entry_dialog(base, key, entries):
    """A menu of plates, each opening another dialog on top."""
    children = [title(base, key)]
    y = 56
    for word, text_key in entries:
        children.append(md.group("%s_vg_%s" % (base, word), md.PAD, y, BODY_W, 44, C["plate"], [
            tv("%s_tv_%s" % (base, word), 12, 0, BODY_W - 44, 44, text_key, align="left"),
            md.image_view("%s_iv_%s_enter" % (base, word), BODY_W - 32, 10, MARK, MARK,
                          [pic("enter")])]))
        y += 52
    return md.card(base, y + 8, children)


def restore_dialog():
    base = "restore"
    half = (BODY_W - 8) // 2
    return md.card(base, 200, [
        tv("restore_tv_title", md.PAD, 12, BODY_W, 56, "restore_title", size=17),
        md.image_view("restore_iv_select", md.PAD, 86, MARK, MARK,
                      [pic("check_off"), pic("check_on")]),
        tv("restore_tv_rm_data", md.PAD + MARK + 10, 80, BODY_W - MARK - 10, 36,
           "restore_rm_data", size=14, align="left"),
        tv("restore_tv_no", md.PAD, 140, half, 44, "no"),
        tv("restore_tv_yes", md.PAD + half + 8, 140, half, 44, "restore_yes",
           colour=C["accent_text"])])


PREVIEW_W, PREVIEW_H = 120, 84


BUILTIN_THEMES = sorted(THEMES)
THEME_COLUMNS = 2
THEME_CELL_W = (BODY_W - 8) // THEME_COLUMNS
THEME_TOP, THEME_ROW = 144, 48


def theme_dialog():
    """Every built-in theme as a cell of a two-column grid under the preview, then the way to
    the theme packages and the back area."""
    base = "settings_theme"

    def cell(word, x, y, w, key, mark_name, pictures):
        return md.group("%s_vg_%s" % (base, word), x, y, w, 44, C["surface"], [
            tv("%s_tv_%s" % (base, word), 8, 0, w - MARK - 12, 44, key, align="left"),
            md.image_view(mark_name, w - MARK - 4, 10, MARK, MARK, pictures)])

    marks = [pic("mark_off"), pic("mark_on")]
    cells = []
    for i, theme in enumerate(BUILTIN_THEMES):
        row, column = divmod(i, THEME_COLUMNS)
        cells.append(cell(str(theme), md.PAD + column * (THEME_CELL_W + 8),
                          THEME_TOP + row * THEME_ROW, THEME_CELL_W, "theme_%d" % theme,
                          "%s_iv_%d_select" % (base, theme), marks))
    self_y = THEME_TOP + THEME_ROW * -(-len(BUILTIN_THEMES) // THEME_COLUMNS)
    self_row = cell("self", md.PAD, self_y, BODY_W, None, base + "_iv_self",
                    [pic("enter"), pic("enter")])
    # The package in use names itself here; the layout's text stands while there is none.
    self_row["children"][0] = tv(base + "_tv_attr_self", 8, 0, BODY_W - MARK - 24, 44,
                                 "theme_self", align="left")
    return md.card(base, self_y + 108, [
        title(base, "theme"),
        md.image_view(base + "_iv_detail", (md.CARD_W - PREVIEW_W) // 2, 52, PREVIEW_W,
                      PREVIEW_H, [pic("theme_preview_%d" % t) for t in BUILTIN_THEMES]),
        *cells,
        self_row,
        plate(base + "_vg_back", self_y + 52, "done")])


def notice_dialog(base, icon, key, h=144):
    return md.card(base, h, [md.icon_at(base, icon),
                             tv("dialog_%s_tv_text" % base, md.PAD, 56, BODY_W, h - 72, key,
                                size=15)])


LAYOUTS = {
    "settings_bkl_time": lambda: slider_dialog("settings_bkl_time", "bkl_time", "bkl_timer"),
    "settings_brightness": lambda: slider_dialog("settings_brightness", "brightness", None),
    "settings_powersave_time": lambda: slider_dialog("settings_powersave_time", "powersave_time",
                                                     "powersave"),
    "settings_font_size": lambda: choice_dialog("settings_font_size", "font_size",
                                                [("small", "small"), ("middle", "middle"),
                                                 ("big", "big")]),
    "settings_clock": lambda: choice_dialog("settings_clock", "clock",
                                            [("12h", "h12"), ("24h", "h24")]),
    "settings_color": color_dialog,
    "settings_clock_set": clock_set_dialog,
    "date_set": date_set_dialog,
    "settings_language": language_dialog,
    "power_save_shutdown_timer": lambda: countdown_dialog("power_save_shutdown_timer",
                                                          "save_timer", "save_title"),
    "sleep_shutdown_timer": lambda: countdown_dialog("sleep_shutdown_timer", "sleep_timer",
                                                     "sleep_title"),
    "settings_update_type": lambda: choice_dialog("settings_update_type", "update_type",
                                                  [("manual", "manual"), ("auto", "auto")]),
    "settings_usb_mode": lambda: choice_dialog("settings_usb_mode", "usb_mode",
                                               [("usb", "usb"), ("dac", "dac"), ("adb", "adb")]),
    "screen_rotation": lambda: choice_dialog("screen_rotation", "rotation",
                                             [("close", "rotation_off"),
                                              ("180c", "rotation_180"),
                                              ("auto", "rotation_auto")], closing="yes"),
    "screensaver_set": lambda: choice_dialog("screensaver_set", "screensaver",
                                             [("switch", "screensaver_off"),
                                              ("album_cover", "album_cover"),
                                              ("custom_cover", "custom_cover")], closing="yes"),
    "settings_time_set": lambda: entry_dialog("settings_time_set", "time_set",
                                              [("date_set", "date_set"), ("clock", "clock"),
                                               ("clock_set", "clock_set")]),
    "restore": restore_dialog,
    "settings_sleep_time": lambda: slider_dialog("settings_sleep_time", "sleep_time",
                                                 "sleep_timer", remain=True),
    "settings_theme": theme_dialog,
    "custom_cover_help": lambda: notice_dialog("custom_cover_help", "folder", "custom_cover_help",
                                               h=160),
    "no_theme": lambda: notice_dialog("no_theme", "folder", "no_theme", h=160),
    "error_theme": lambda: notice_dialog("error_theme", "settings", "error_theme"),
}

# ---------------------------------------------------------------------------------------------
# Pictures.


def rounded(w, h, colour, opacity=1.0):
    return ('<rect x="0" y="0" width="%d" height="%d" rx="%g" fill="%s" fill-opacity="%g"/>'
            % (w, h, h / 2, colour, opacity))


def switch(c, on):
    r = SWITCH_H / 2
    knob_x = SWITCH_W - r if on else r
    return (rounded(SWITCH_W, SWITCH_H, c["accent"] if on else c["func"])
            + '<circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (knob_x, r, r - 4, c["on_accent"]))


def mark(c, on):
    r = MARK / 2
    ring = '<circle cx="%g" cy="%g" r="%g" fill="none" stroke="%s" stroke-width="2"/>' % (
        r, r, r - 2, c["accent_text"] if on else c["text_secondary"])
    dot = '<circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (r, r, r - 7, c["accent_text"])
    return ring + (dot if on else "")


def knob(c, held):
    r = KNOB / 2
    halo = ('<circle cx="%g" cy="%g" r="%g" fill="%s" fill-opacity="0.3"/>'
            % (r, r, r, c["accent_text"])) if held else ""
    return halo + ('<circle cx="%g" cy="%g" r="%g" fill="%s" stroke="%s" stroke-width="2"/>'
                   % (r, r, r - 3, c["surface"], c["text"]))


def strip(values, w, c):
    """One row per value between a blank row above and below."""
    rows = []
    for i, text in enumerate(values):
        y = (i + 1) * ROW + ROW / 2 + 20 * 0.36
        rows.append('<text x="%g" y="%.1f" font-family="%s" font-size="20" text-anchor="middle" '
                    'fill="%s">%s</text>' % (w / 2, y, FONT, c["text"], escape(text)))
    return w, (len(values) + 2) * ROW, "".join(rows)


def color_icon():
    """A palette of four colour dots: lightness differences survive the hue and saturation the
    dialog gives it."""
    dots = [(15, 17, "#E04848"), (28, 12, "#F0C030"), (37, 24, "#38B060"), (29, 35, "#3878E0")]
    body = ('<path d="M24 4 C12 4 4 13 4 24 C4 35 13 44 22 44 C26 44 27 41 25 38 C23 35 25 32 29 32 '
            'L34 32 C40 32 44 28 44 22 C44 12 35 4 24 4 Z" fill="#F2EEE6" stroke="#8A8478" '
            'stroke-width="2"/>')
    body += "".join('<circle cx="%d" cy="%d" r="5" fill="%s"/>' % d for d in dots)
    return ICON, ICON, body


def check_box(c, on):
    box = ('<rect x="3" y="3" width="%d" height="%d" rx="4" fill="%s" stroke="%s" '
           'stroke-width="2"/>' % (MARK - 6, MARK - 6, c["accent"] if on else "none",
                                   c["accent"] if on else c["text_secondary"]))
    tick = ('<path d="M7 12.5 L10.5 16 L17 8.5" fill="none" stroke="%s" stroke-width="2.2" '
            'stroke-linecap="round" stroke-linejoin="round"/>' % c["on_accent"])
    return box + (tick if on else "")


def enter_arrow(c):
    return ('<path d="M9 6 L15 12 L9 18" fill="none" stroke="%s" stroke-width="2" '
            'stroke-linecap="round" stroke-linejoin="round"/>' % c["text_secondary"])


def theme_preview(theme):
    """A small screen in a built-in theme's colours: status bar, a highlighted row, two plain
    rows, and the theme's number in the corner."""
    c = colours(theme)
    w, h = PREVIEW_W, PREVIEW_H
    body = '<rect width="%d" height="%d" rx="6" fill="%s"/>' % (w, h, c["background"])
    body += '<rect x="0" y="0" width="%d" height="12" fill="%s"/>' % (w, c["surface"])
    body += '<rect x="8" y="20" width="%d" height="16" rx="3" fill="%s"/>' % (w - 16, c["accent"])
    for i, y in enumerate((44, 60)):
        body += ('<rect x="8" y="%d" width="%d" height="6" rx="3" fill="%s"/>'
                 % (y, w - 40 - 16 * i, c["text_secondary"]))
        body += ('<rect x="8" y="%d" width="%d" height="1" fill="%s"/>' % (y + 11, w - 16, c["line"]))
    body += ('<text x="%d" y="%d" font-family="%s" font-size="11" text-anchor="end" fill="%s">'
             '%d</text>' % (w - 6, 10, FONT, c["text"], theme))
    body += ('<rect x="0.5" y="0.5" width="%d" height="%d" rx="6" fill="none" stroke="%s"/>'
             % (w - 1, h - 1, c["line"]))
    return w, h, body


def draw_pictures(theme):
    c = colours(theme)
    out = os.path.join(ROOT, "quarn", "theme%d" % theme, FOLDER)
    os.makedirs(out, exist_ok=True)

    def put(name, w, h, body):
        render(w, h, body, os.path.join(out, name + ".png"))

    put("switch_on", SWITCH_W, SWITCH_H, switch(c, True))
    put("switch_off", SWITCH_W, SWITCH_H, switch(c, False))
    put("mark_on", MARK, MARK, mark(c, True))
    put("mark_off", MARK, MARK, mark(c, False))
    put("check_on", MARK, MARK, check_box(c, True))
    put("check_off", MARK, MARK, check_box(c, False))
    put("enter", MARK, MARK, enter_arrow(c))
    # The previews show the built-in themes in their own colours, whatever theme is on.
    for shown in BUILTIN_THEMES:
        put("theme_preview_%d" % shown, *theme_preview(shown))
    put("slider_track", TRACK_W, TRACK_H, rounded(TRACK_W, TRACK_H, c["line"]))
    put("slider_fill", TRACK_W, TRACK_H, rounded(TRACK_W, TRACK_H, c["accent"]))
    put("slider_fill_off", TRACK_W, TRACK_H, rounded(TRACK_W, TRACK_H, c["text_secondary"], 0.5))
    put("slider_veil", TRACK_W, TRACK_H, rounded(TRACK_W, TRACK_H, c["surface"], 0.4))
    put("slider_knob", KNOB, KNOB, knob(c, False))
    put("slider_knob_f", KNOB, KNOB, knob(c, True))
    # Repainted by the colour dialog; grey until then.
    for name in ("color_track_hue", "color_track_sat"):
        put(name, TRACK_W, COLOR_TRACK_H, rounded(TRACK_W, COLOR_TRACK_H, "#808080"))
    put("color_fill_clear", TRACK_W, COLOR_TRACK_H, "")
    for i in range(5):
        put("color_swatch_%d" % i, SWATCH, SWATCH, '<rect width="%d" height="%d" fill="#808080"/>'
            % (SWATCH, SWATCH))
    put("color_icon", *color_icon())
    wheels = {
        "wheel_hour": (["%02d" % h for h in range(24)], 72),
        "wheel_minute": (["%02d" % m for m in range(60)], 72),
        "wheel_year": ([str(y) for y in range(2018, 2071)], 88),
        "wheel_month": (["%02d" % m for m in range(1, 13)], 64),
        "wheel_day": (["%02d" % d for d in range(1, 32)], 64),
        "wheel_language": (["1", "2", "3"], 160),
    }
    for name, (values, w) in wheels.items():
        put(name, *strip(values, w, c))
    put("wheel_cursor", 160, ROW, '<rect x="1" y="1" width="158" height="28" rx="6" fill="none" '
        'stroke="%s" stroke-width="2"/>' % c["accent_text"])


def write_texts():
    for index, language in enumerate(("english", "simplified_chinese")):
        path = os.path.join(ROOT, "str", language, INI + ".txt")
        with open(path, "w", encoding="utf-8") as f:
            for key in sorted(TEXTS):
                f.write("<%s>%s</%s>\n" % (key, TEXTS[key][index], key))
        path = os.path.join(ROOT, "str", language, "restore.ini.txt")
        with open(path, "w", encoding="utf-8") as f:
            for key in sorted(RESTORE_TEXTS):
                f.write("<%s>%s</%s>\n" % (key, RESTORE_TEXTS[key][index], key))


def theme_list(c):
    """The theme package list: a page of its own under the status bar (no title bar), above the
    system settings list and its title bar."""
    top, row_h, w = 32, 64, 360
    p = "listview_theme_"
    views = [md.image_view(p + "iv_cover", 16, 20, MARK, MARK, [pic("mark_on")]),
             md.image_view(p + "iv_line", 16, row_h - 1, w - 32, 1, ["listview\\line.png"])]
    title_view = md.text_view(p + "tv_title", 52, 20, w - 68, 24, size=16, align="left")
    del title_view["textview"]
    title_view.update({"focus_color": md.hexcolour(c["text"]), "textview": True})
    views.append(title_view)
    template = {"children": views, "name": "vg_listview_item_theme", "x": 0, "y": 0, "w": w,
                "h": row_h, "part": 1, "visible": "hide", "viewgroup": True}
    height = 480 - top
    return {"children": [template], "name": "vg_listview_theme", "x": 0, "y": 0, "w": w,
            "h": height, "wmtview_x": 0, "wmtview_y": top, "wmtview_w": w, "wmtview_h": height,
            "flag": "v_scroll", "scroll_min_x": 0, "scroll_max_x": w,
            "scroll_min_y": -(height // 3), "scroll_max_y": 0, "zorder": 40,
            "color": md.hexcolour(c["background"]), "viewgroup": True}


def main():
    check()
    with open(os.path.join(ROOT, "layout", "theme1", "listview", "vg_listview_theme.listview"),
              "w", encoding="utf-8") as f:
        f.write(md.layout_text(theme_list(colours(1))))
    for name, make in LAYOUTS.items():
        with open(os.path.join(md.LAYOUT, name + ".dlg"), "w", encoding="utf-8") as f:
            f.write(md.layout_text(make()))
    for theme in THEMES:
        draw_pictures(theme)
    write_texts()


if __name__ == "__main__":
    main()
