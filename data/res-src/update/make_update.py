#!/usr/bin/env python3
"""Writes the resources of the firmware update flow: the dialogs "settings_upgrade_type",
"upgrade", "check_upgrade", "downloading", "download_fm_success" and "firmware_existed", the three
offer pages and the licence bar (theme1 layouts, which every theme falls back to), the frames of
the check and download animations in every theme (drawn from SVG), the texts ("upgrade.ini") in
English and simplified Chinese, and the licence status file "z:\\eula\\status". The flow's
notices are the dialog script's.

Run from anywhere: python3 data/res-src/update/make_update.py
"""
import math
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
INI = "upgrade.ini"
W, H, TOP = 360, 480, 32
CARD_W, PAD, FRAME, FRAMES = 312, 16, 48, 8

TEXTS = {INI: {
    "type_title": ("Firmware update", "固件升级"),
    "type_local": ("From the memory card", "从存储卡升级"),
    "type_net": ("Online", "在线升级"),
    "cancel": ("Cancel", "取消"),
    "local_sure": ("Update from the package on the memory card? The player restarts.",
                   "使用存储卡中的升级包升级？播放器将重新启动。"),
    "yes": ("Update", "升级"),
    "no": ("Not now", "暂不"),
    "checking": ("Looking for a new version…", "正在检查新版本…"),
    "downloading": ("Downloading the new version…", "正在下载新版本…"),
    "download_done": ("Download complete. Restart and update now?", "下载完成。现在重启并升级？"),
    "existed": ("The new version is already on the player. Restart and update now?",
                "新版本已在播放器中。现在重启并升级？"),
    "offer_sure": ("Download this version?", "下载此版本？"),
    "download": ("Download", "下载"),
    "new_version": ("New version", "新版本"),
    "eula_title": ("Licence agreement", "许可协议"),
    "eula_yes": ("Accept", "同意"),
    "eula_no": ("Decline", "不同意"),
}}

# ---- Pictures -------------------------------------------------------------------------------

def check_frame(c, step):
    """Eight dots on a ring, the bright one moving on by one each frame."""
    dots = []
    for i in range(FRAMES):
        a = 2 * math.pi * i / FRAMES
        x, y = FRAME / 2 + 16 * math.sin(a), FRAME / 2 - 16 * math.cos(a)
        lit = (i - step) % FRAMES
        colour = c["accent_text"] if lit == 0 else (c["text_secondary"] if lit >= 6 else c["line"])
        dots.append('<circle cx="%.2f" cy="%.2f" r="%d" fill="%s"/>'
                    % (x, y, 4 if lit == 0 else 3, colour))
    return "".join(dots)


def download_frame(c, step):
    """A tray with an arrow falling into it, a little lower each frame."""
    dy = step * 2
    return ('<path d="M10 32 v8 h28 v-8" fill="none" stroke="%s" stroke-width="3" '
            'stroke-linecap="round" stroke-linejoin="round"/>'
            '<g transform="translate(0 %d)"><path d="M24 6 v18 M16 17 l8 8 l8 -8" fill="none" '
            'stroke="%s" stroke-width="3" stroke-linecap="round" stroke-linejoin="round"/></g>'
            % (c["text_secondary"], dy - 4, c["accent_text"]))


def draw_pictures(theme):
    c = colours(theme)
    out = os.path.join(ROOT, "quarn", "theme%d" % theme, "dialog")
    os.makedirs(out, exist_ok=True)
    for step in range(FRAMES):
        render(FRAME, FRAME, check_frame(c, step), os.path.join(out, "upgrade_check_%d.png" % step))
        render(FRAME, FRAME, download_frame(c, step),
               os.path.join(out, "upgrade_download_%d.png" % step))


# ---- Layouts --------------------------------------------------------------------------------

def text(name, x, y, w, h, size, colour, key=None, kind="center", lines=0, extra=None):
    node = {"name": name}
    if key:
        node.update({"ini": INI, "text": key})
    node.update({"type": kind, "color": hexcolour(colour), "x": x, "y": y, "w": w, "h": h,
                 "size": size})
    if lines:
        node["measure"] = lines
    node.update(extra or {})
    node["textview"] = True
    return ("textview", node)


def image(name, paths, x, y, w, h):
    return ("imageview", {"name": name, "img_path": paths, "x": x, "y": y, "w": w, "h": h,
                          "imageview": True})


def group(name, x, y, w, h, colour, children):
    return ("viewgroup", {"children": children, "name": name, "x": x, "y": y, "w": w, "h": h,
                          "color": hexcolour(colour), "viewgroup": True})


def card(name, h, c, children):
    line = c["line"]
    frame = [group("dialog_%s_vg_line_%s" % (name, side), x, y, w, lh, line, [])
             for side, x, y, w, lh in (("top", 0, 0, CARD_W, 1), ("bottom", 0, h - 1, CARD_W, 1),
                                       ("left", 0, 0, 1, h), ("right", CARD_W - 1, 0, 1, h))]
    return {"children": children + frame, "name": "vg_dialog_" + name, "type": "wmt_view",
            "wmtview_x": (W - CARD_W) // 2, "wmtview_y": (H - h) // 2,
            "wmtview_w": CARD_W, "wmtview_h": h, "x": 0, "y": 0, "w": CARD_W, "h": h,
            "color": hexcolour(c["surface"]), "viewgroup": True}


def buttons(y, c, no, yes, no_key="no", yes_key="yes"):
    body_w = CARD_W - 2 * PAD
    half = (body_w - 8) // 2
    return [group(no.replace("_tv_", "_vg_"), PAD, y, half, 44, c["plate"],
                  [text(no, 0, 0, half, 44, 16, c["text"], no_key)]),
            group(yes.replace("_tv_", "_vg_"), PAD + half + 8, y, half, 44, c["accent"],
                  [text(yes, 0, 0, half, 44, 16, c["on_accent"], yes_key)])]


def question(name, key, c):
    body_w = CARD_W - 2 * PAD
    return card(name, 176, c, [text("%s_tv_title" % name, PAD, 20, body_w, 84, 17, c["text"], key,
                                    lines=1)]
                + buttons(116, c, "%s_tv_no" % name, "%s_tv_yes" % name))


def choice(c):
    body_w = CARD_W - 2 * PAD

    def row(key, y, colour, words):
        return group("settings_upgrade_type_vg_" + key, PAD, y, body_w, 44, colour,
                     [text("settings_upgrade_type_tv_" + key, 12, 0, body_w - 24, 44, 16,
                           c["text"], words, kind="left" if key != "back" else "center")])
    return card("settings_upgrade_type", 224, c, [
        text("settings_upgrade_type_tv_title", PAD, 12, body_w, 36, 19, c["text"], "type_title"),
        row("local", 56, c["background"], "type_local"),
        row("net", 108, c["background"], "type_net"),
        row("back", 164, c["plate"], "cancel")])


def waiting(name, image_name, frames, key, c, progress=False):
    body_w = CARD_W - 2 * PAD
    views = [image(image_name, frames, (CARD_W - FRAME) // 2, 16, FRAME, FRAME),
             text("tv_%s_text" % name, PAD, 72, body_w, 28, 16, c["text"], key)]
    if not progress:
        return card(name, 120, c, views)
    views += [text("tv_downloading_progress", PAD, 100, body_w, 24, 14, c["text_secondary"]),
              text("tv_downloading_cancel", PAD, 136, body_w, 44, 16, c["accent_text"], "cancel")]
    return card(name, 196, c, views)


def info_page(c):
    # The description is drawn by the code in the text view's style; the view itself is hidden.
    style = text("upgrade_info_tv_info", 10, 0, 340, 20, 16, c["text"], kind="left",
                 extra={"visible": "hide"})
    return {"children": [style], "name": "vg_upgrade_info_orlo", "type": "wmt_view",
            "wmtview_x": 0, "wmtview_y": 88, "wmtview_w": W, "wmtview_h": 312,
            "x": 0, "y": 0, "w": W, "h": 312, "content_h": 1200, "flag": "v_scroll",
            "scroll_min_x": 0, "scroll_max_x": W, "zorder": 310,
            "color": hexcolour("#000000"), "viewgroup": True}


def op_page(c):
    body_w = W - 2 * PAD
    half = (body_w - 8) // 2
    return {"children": [
        text("upgrade_op_tv_sure", PAD, 0, body_w, 28, 14, c["text_secondary"], "offer_sure"),
        text("upgrade_op_tv_no", PAD, 28, half, 44, 16, c["text"], "no",
             extra={"bg_color": hexcolour(c["plate"])}),
        text("upgrade_op_tv_yes", PAD + half + 8, 28, half, 44, 16, c["on_accent"], "download",
             extra={"bg_color": hexcolour(c["accent"])})],
        "name": "vg_upgrade_op_orlo", "type": "wmt_view",
        "wmtview_x": 0, "wmtview_y": 400, "wmtview_w": W, "wmtview_h": 80,
        "x": 0, "y": 0, "w": W, "h": 80, "zorder": 311,
        "color": hexcolour(c["surface"]), "viewgroup": True}


def title_page(c):
    return {"children": [
        image("upgrade_title_iv_back", ["settings\\back.png"], 12, TOP + 16, 24, 24),
        text("upgrade_title_tv_caption", 56, TOP, 248, 24, 13, c["text_secondary"],
             "new_version"),
        text("upgrade_title_tv_version", 56, TOP + 24, 248, 28, 19, c["text"])],
        "name": "vg_upgrade_title_orlo", "type": "wmt_view",
        "wmtview_x": 0, "wmtview_y": 0, "wmtview_w": W, "wmtview_h": 88,
        "x": 0, "y": 0, "w": W, "h": 88, "zorder": 312,
        "color": hexcolour(c["background"]), "viewgroup": True}


def eula_bar(c):
    return {"children": [
        text("eula_op_tv_title", PAD, TOP, 172, 56, 17, c["text"], "eula_title", kind="left"),
        text("eula_op_tv_no", 192, TOP + 8, 72, 40, 15, c["text"], "eula_no",
             extra={"bg_color": hexcolour(c["plate"])}),
        text("eula_op_tv_yes", 272, TOP + 8, 72, 40, 15, c["on_accent"], "eula_yes",
             extra={"bg_color": hexcolour(c["accent"])})],
        "name": "vg_eula_op_orlo", "type": "wmt_view",
        "wmtview_x": 0, "wmtview_y": 0, "wmtview_w": W, "wmtview_h": 88,
        "x": 0, "y": 0, "w": W, "h": 88, "zorder": 312,
        "color": hexcolour(c["background"]), "viewgroup": True}


def write_layouts():
    c = colours(1)
    folder = os.path.join(ROOT, "layout", "theme1")
    dialogs = os.path.join(folder, "dialog")
    check_frames = ["dialog\\upgrade_check_%d.png" % i for i in range(FRAMES)]
    download_frames = ["dialog\\upgrade_download_%d.png" % i for i in range(FRAMES)]
    layouts = {
        os.path.join(dialogs, "settings_upgrade_type.dlg"): choice(c),
        os.path.join(dialogs, "upgrade.dlg"): question("upgrade", "local_sure", c),
        os.path.join(dialogs, "download_fm_success.dlg"):
            question("download_fm_success", "download_done", c),
        os.path.join(dialogs, "firmware_existed.dlg"): question("firmware_existed", "existed", c),
        os.path.join(dialogs, "check_upgrade.dlg"):
            waiting("check_upgrade", "iv_check_upgrade", check_frames, "checking", c),
        os.path.join(dialogs, "downloading.dlg"):
            waiting("downloading", "iv_downloading", download_frames, "downloading", c, True),
        os.path.join(folder, "orlo_upgrade_info.view"): info_page(c),
        os.path.join(folder, "orlo_upgrade_op.view"): op_page(c),
        os.path.join(folder, "orlo_upgrade_title.view"): title_page(c),
        os.path.join(folder, "orlo_eula_op.view"): eula_bar(c),
    }
    for path, root in layouts.items():
        write(path, layout_text(root))


def write_eula_status():
    # Every licence text shipped with the player counts as accepted.
    write(os.path.join(ROOT, "eula", "status"), "en:0\nsc:0\n")


def main():
    check()
    for theme in THEMES:
        draw_pictures(theme)
    write_layouts()
    write_texts(TEXTS)
    write_eula_status()
    return 0


if __name__ == "__main__":
    sys.exit(main())
