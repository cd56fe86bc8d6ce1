#!/usr/bin/env python3
"""Writes the resources of the screens that take the player out of its ordinary use: the USB
storage, USB DAC and Wi-Fi song transfer pages (theme1 and theme2 layout folders), the DAC
settings list, the dialogs "volume" (fill form in theme1, bar form in theme2, which every other
theme falls back to), "dac_exit", "wifi_song" and "wifi_stop_play", their pictures in every
theme (the three illustrations drawn from SVG, the bar's track, fill and knob, the tall fill) and
their texts ("mode_screens.ini") in English and simplified Chinese.

Run from anywhere: python3 data/res-src/mode_screens/make_mode_screens.py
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
from make_settings import list_layout, write  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "res", "MIREL"))
W, H, TOP = 360, 480, 32
INI = "mode_screens.ini"
ART = 160  # the illustrations' side
CARD_W = 312
PAD = 16

# The fill form: a card of FILL_H rows whose content is scrolled between 0 and FILL_RANGE; the
# number rides just above the fill's edge and keeps the band above a full fill.
FILL_W, FILL_H, FILL_RANGE = 112, 220, 176
# The bar form: a vertical bar of BAR_H rows, its knob KNOB pixels square.
BAR_W, BAR_H, TRACK_W, KNOB = 40, 180, 8, 24

TEXTS = {INI: {
    "usb_title": ("USB storage", "USB 存储"),
    # Page texts are single lines: the text view breaks lines anywhere, words included.
    "usb_info": ("A computer is using the memory card.", "电脑正在使用存储卡。"),
    "usb_back": ("Unplug the cable or tap back to return.", "拔下数据线或点击返回即可退出。"),
    "dac_title": ("USB DAC", "USB 解码"),
    "dac_info": ("The player is the computer's sound card.", "播放器正作为电脑的声卡使用。"),
    "dac_exit": ("Leave USB DAC mode?", "退出 USB 解码模式？"),
    "dac_exit_yes": ("Leave", "退出"),
    "dac_exit_no": ("Stay", "取消"),
    "wifi_song_title": ("Wi-Fi song transfer", "Wi-Fi 传歌"),
    "wifi_song_hint": ("In the same Wi-Fi network, open", "在同一 Wi-Fi 网络中的电脑或手机上，"),
    "wifi_song_hint2": ("this address in a browser:", "用浏览器打开此地址："),
    "wifi_song_keep": ("Keep this page open during the transfer.", "传输歌曲时请保持此页面打开。"),
    "wifi_song_lost": ("Wi-Fi is not connected.", "Wi-Fi 未连接。"),
    "wifi_song_retry": ("Connect", "连接"),
    "wifi_song_cancel": ("Cancel", "取消"),
    "wifi_stop_play": ("Playback stopped for the transfer", "为传输歌曲已停止播放"),
}}


# ---- Pictures -------------------------------------------------------------------------------

def player(c, x, y, s=1.0):
    """A small player: body, screen, wheel."""
    return ('<g transform="translate(%g %g) scale(%g)">'
            '<rect x="0" y="0" width="40" height="64" rx="6" fill="%s" stroke="%s" stroke-width="2"/>'
            '<rect x="6" y="6" width="28" height="26" rx="2" fill="%s"/>'
            '<circle cx="20" cy="47" r="9" fill="none" stroke="%s" stroke-width="2"/></g>'
            % (x, y, s, c["surface"], c["text"], c["accent"], c["text"]))


def computer(c, x, y):
    return ('<g transform="translate(%g %g)">'
            '<rect x="0" y="0" width="72" height="48" rx="4" fill="%s" stroke="%s" stroke-width="2"/>'
            '<rect x="6" y="6" width="60" height="34" fill="%s"/>'
            '<path d="M26 48 L22 58 H50 L46 48" fill="none" stroke="%s" stroke-width="2"/></g>'
            % (x, y, c["surface"], c["text"], c["line"], c["text"]))


def usb_art(c):
    cable = ('<path d="M50 100 C50 130 110 130 110 118" fill="none" stroke="%s" stroke-width="3" '
             'stroke-linecap="round"/>' % c["accent_text"])
    return computer(c, 14, 30) + player(c, 100, 54) + cable


def dac_art(c):
    wave = "".join('<path d="M%d 70 q6 -14 12 0 t12 0" fill="none" stroke="%s" stroke-width="3" '
                   'stroke-linecap="round"/>' % (x, c["accent_text"]) for x in (88,))
    phones = ('<path d="M118 104 v-14 a18 18 0 0 1 36 0 v14" fill="none" stroke="%s" '
              'stroke-width="3"/><rect x="112" y="100" width="10" height="18" rx="3" fill="%s"/>'
              '<rect x="150" y="100" width="10" height="18" rx="3" fill="%s"/>'
              % (c["text"], c["accent"], c["accent"]))
    return computer(c, 6, 46) + wave + phones


def wifi_art(c):
    arcs = "".join('<path d="M%g %g a%d %d 0 0 1 %d 0" fill="none" stroke="%s" stroke-width="4" '
                   'stroke-linecap="round"/>' % (80 - r, 70, r, r, 2 * r, c["accent_text"])
                   for r in (14, 28, 42))
    dot = '<circle cx="80" cy="74" r="5" fill="%s"/>' % c["accent_text"]
    return arcs + dot + player(c, 28, 90, 0.9) + player(c, 100, 90, 0.9)


def draw_pictures(theme):
    c = colours(theme)
    out = os.path.join(ROOT, "quarn", "theme%d" % theme, "mode")
    os.makedirs(out, exist_ok=True)
    render(ART, ART, usb_art(c), os.path.join(out, "usb.png"))
    render(ART, ART, dac_art(c), os.path.join(out, "dac.png"))
    render(ART, ART, wifi_art(c), os.path.join(out, "wifi_song.png"))
    # The bar: an empty track, the fill (same size: the bar shows its lower part) and the knob.
    render(TRACK_W, BAR_H, '<rect width="%d" height="%d" rx="4" fill="%s"/>'
           % (TRACK_W, BAR_H, c["line"]), os.path.join(out, "volume_track.png"))
    render(TRACK_W, BAR_H, '<rect width="%d" height="%d" rx="4" fill="%s"/>'
           % (TRACK_W, BAR_H, c["accent"]), os.path.join(out, "volume_fill.png"))
    render(KNOB, KNOB, '<circle cx="12" cy="12" r="10" fill="%s" stroke="%s" stroke-width="3"/>'
           % (c["on_accent"], c["accent"]), os.path.join(out, "volume_knob.png"))
    render(FILL_W - 2 * 8, FILL_RANGE, '<rect width="%d" height="%d" rx="10" fill="%s"/>'
           % (FILL_W - 16, FILL_RANGE + 12, c["accent"]), os.path.join(out, "volume_level.png"))


# ---- Layouts --------------------------------------------------------------------------------

def text(name, x, y, w, h, size, colour, key=None, kind="center", lines=0):
    node = {"name": name}
    if key:
        node.update({"ini": INI, "text": key})
    node.update({"type": kind, "color": hexcolour(colour), "x": x, "y": y, "w": w, "h": h,
                 "size": size})
    if lines:
        node["measure"] = lines
    node["textview"] = True
    return ("textview", node)


def image(name, paths, x, y, w, h):
    return ("imageview", {"name": name, "img_path": paths, "x": x, "y": y, "w": w, "h": h,
                          "imageview": True})


def page(root, children, c, extra=None):
    for _, node in children:
        node["y"] += TOP
    node = {"children": children, "name": root, "type": "wmt_view",
            "wmtview_x": 0, "wmtview_y": 0, "wmtview_w": W, "wmtview_h": H,
            "x": 0, "y": 0, "w": W, "h": H, "zorder": 300}
    node.update(extra or {})
    node.update({"color": hexcolour(c["background"]), "viewgroup": True})
    return node


def usb_page(c):
    return page("vg_usb_orlo", [
        image("usb_iv_back", ["settings\\back.png"], 12, 12, 24, 24),
        text("usb_tv_title", 48, 4, 296, 40, 19, c["text"], "usb_title", "left"),
        image("usb_iv_art", ["mode\\usb.png"], (W - ART) // 2, 96, ART, ART),
        text("usb_tv_info", 16, 280, W - 32, 24, 15, c["text_secondary"], "usb_info"),
        text("usb_tv_back", 16, 306, W - 32, 24, 15, c["text_secondary"], "usb_back"),
    ], c)


def dac_page(c):
    back = ("viewgroup", {"children": [image("dac_iv_back", ["settings\\back.png"], 12, 12, 24,
                                             24)],
                          "name": "dac_vg", "x": 0, "y": 0, "w": 48, "h": 48,
                          "color": hexcolour(c["background"]), "viewgroup": True})
    return page("vg_dac_orlo", [
        back,
        text("dac_tv_title", 48, 4, 296, 40, 19, c["text"], "dac_title", "left"),
        image("dac_iv_set", ["settings\\settings.png"], W - 36, 12, 24, 24),
        image("dac_iv_art", ["mode\\dac.png"], (W - ART) // 2, 80, ART, ART),
        text("dac_tv_info", 24, 260, W - 48, 48, 28, c["accent_text"]),
        text("dac_tv_hint", 16, 316, W - 32, 24, 15, c["text_secondary"], "dac_info"),
    ], c)


def wifi_song_page(c):
    return page("vg_wifi_song_orlo", [
        image("wifi_song_iv_back", ["settings\\back.png"], 12, 12, 24, 24),
        text("wifi_song_tv_title", 48, 4, 296, 40, 19, c["text"], "wifi_song_title", "left"),
        image("wifi_song_iv_art", ["mode\\wifi_song.png"], (W - ART) // 2, 64, ART, ART),
        text("wifi_song_tv_hint", 16, 236, W - 32, 24, 15, c["text_secondary"], "wifi_song_hint"),
        text("wifi_song_tv_hint2", 16, 260, W - 32, 24, 15, c["text_secondary"],
             "wifi_song_hint2"),
        text("wifi_song_tv_url", 16, 292, W - 32, 36, 20, c["accent_text"]),
        text("wifi_song_tv_keep", 16, 352, W - 32, 24, 13, c["text_secondary"], "wifi_song_keep"),
    ], c, {"scroll_min_x": 0, "scroll_max_x": W})


# ---- Dialogs --------------------------------------------------------------------------------

def card(name, w, h, c, children, extra=None):
    line = c["line"]
    frame = [("viewgroup", {"children": [], "name": "dialog_%s_vg_line_%s" % (name, side),
                            "x": x, "y": y, "w": fw, "h": fh, "color": hexcolour(line),
                            "viewgroup": True})
             for side, x, y, fw, fh in (("top", 0, 0, w, 1), ("bottom", 0, h - 1, w, 1),
                                        ("left", 0, 0, 1, h), ("right", w - 1, 0, 1, h))]
    node = {"children": children + frame, "name": "vg_dialog_" + name, "type": "wmt_view",
            "wmtview_x": (W - w) // 2, "wmtview_y": (H - h) // 2, "wmtview_w": w,
            "wmtview_h": h, "x": 0, "y": 0, "w": w, "h": h}
    node.update(extra or {})
    node.update({"color": hexcolour(c["surface"]), "viewgroup": True})
    return node


def volume_fill(c):
    """The card's content is FILL_H + FILL_RANGE rows; scroll y = FILL_RANGE shows it full."""
    inset = 8
    level = image("volume_iv_level", ["mode\\volume_level.png"], inset, FILL_H, FILL_W - 2 * inset,
                  FILL_RANGE)
    number = text("volume_tv_vol", 0, FILL_H - 40, FILL_W, 36, 26, c["text"])
    # The group is as tall as the content, so its canvas holds every row the scroll shows; a
    # frame would scroll away with it, so the card goes without.
    node = card("volume", FILL_W, FILL_H, c, [level, number],
                {"content_w": FILL_W, "content_h": FILL_H + FILL_RANGE, "flag": "v_scroll",
                 "scroll_min_y": 0, "scroll_max_y": FILL_RANGE})
    node["children"] = [level, number]
    node["h"] = FILL_H + FILL_RANGE
    return node


def volume_bar(c):
    w, h = 96, BAR_H + 96
    bar = ("progress_bar", {"name": "volume_pb_vol",
                            "img_path": ["mode\\volume_track.png", "mode\\volume_knob.png"],
                            "img_focus_path": "mode\\volume_fill.png", "style": "vertical",
                            "x": (w - BAR_W) // 2, "y": 52, "w": BAR_W, "h": BAR_H,
                            "progress_bar": True})
    return card("volume", w, h, c, [
        text("volume_tv_vol", 0, 8, w, 36, 24, c["text"]), bar,
        image("volume_iv_icon", ["icons\\volume.png"], (w - 24) // 2, h - 36, 24, 24)])


def buttons(y, body_w, c, no_key, yes_key, yes_name, no_name):
    half = (body_w - 8) // 2
    return [text(no_name, PAD, y, half, 44, 16, c["text"], no_key),
            text(yes_name, PAD + half + 8, y, half, 44, 16, c["accent_text"], yes_key)]


def question(name, key, yes, no, yes_key, no_key, c):
    body_w = CARD_W - 2 * PAD
    return card(name, CARD_W, 160, c, [
        text("%s_tv_title" % name, PAD, 20, body_w, 64, 17, c["text"], key, lines=1)]
        + buttons(100, body_w, c, no_key, yes_key, yes, no))


def notice(name, key, c):
    body_w = CARD_W - 2 * PAD
    return card(name, CARD_W, 144, c, [
        image("dialog_%s_iv_icon" % name, ["icons\\wifi.png"], (CARD_W - 24) // 2, 20, 24, 24),
        text("dialog_%s_tv_text" % name, PAD, 56, body_w, 64, 16, c["text"], key, lines=1)])


def write_layouts(theme):
    c = colours(theme)
    folder = os.path.join(ROOT, "layout", "theme%d" % theme)
    write(os.path.join(folder, "orlo_usb.view"), layout_text(usb_page(c)))
    write(os.path.join(folder, "orlo_dac.view"), layout_text(dac_page(c)))
    write(os.path.join(folder, "orlo_wifi_song.view"), layout_text(wifi_song_page(c)))
    dialogs = os.path.join(folder, "dialog")
    write(os.path.join(dialogs, "volume.dlg"),
          layout_text(volume_fill(c) if theme == 1 else volume_bar(c)))
    if theme != 1:
        return
    write(os.path.join(dialogs, "dac_exit.dlg"),
          layout_text(question("dac_exit", "dac_exit", "dac_exit_tv_yes", "dac_exit_tv_no",
                               "dac_exit_yes", "dac_exit_no", c)))
    write(os.path.join(dialogs, "wifi_song.dlg"),
          layout_text(question("wifi_song", "wifi_song_lost", "wifi_song_tv_retry",
                               "wifi_song_tv_cancel", "wifi_song_retry", "wifi_song_cancel", c)))
    write(os.path.join(dialogs, "wifi_stop_play.dlg"),
          layout_text(notice("wifi_stop_play", "wifi_stop_play", c)))
    write(os.path.join(folder, "listview", "vg_listview_dac_set.listview"),
          list_layout("sys_set", None, c).replace("_sys_set", "_dac_set"))


def main():
    check()
    for theme in THEMES:
        draw_pictures(theme)
    for theme in (1, 2):
        write_layouts(theme)
    write_texts(TEXTS)
    return 0


if __name__ == "__main__":
    sys.exit(main())
