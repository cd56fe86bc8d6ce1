#!/usr/bin/env python3
"""Writes the dialog layouts "<name>.dlg" of z:\\layout\\theme1\\dialog\\ from one table, the
dialog texts into the English and simplified Chinese exception.ini texts, and the eight frames
of the library-update spinner into every theme.

Every dialog is a card laid over the screen: a layer of its own (root view group
"vg_dialog_<name>", centred, 312 px wide) on the surface colour, framed by a one-pixel line.
Notices carry a line icon and their text; dialogs whose owners draw them elsewhere get the plain
card with their root, which the owners complete.

Run from anywhere: python3 data/res-src/dialog/make_dialogs.py
"""
import json
import math
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from palette import THEMES, check, colours  # noqa: E402
from texts_file import put_texts  # noqa: E402
from svg_render import render  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "res", "MIREL"))
LAYOUT = os.path.join(ROOT, "layout", "theme1", "dialog")
TEXTS = {"english": os.path.join(ROOT, "str", "english", "exception.ini.txt"),
         "simplified_chinese": os.path.join(ROOT, "str", "simplified_chinese",
                                            "exception.ini.txt")}
TEXT_FILE = "exception.ini"

# The base names in the order of the dialog table (one name twice).
NAMES = """no_tf tf_insert tf_remove no_song developing song_inexistence playfail music_update bt_scan
wifi_scan add_fail add_repeat add_success update_please otg_insert otg_remove usb_audio_insert
usb_audio_remove disconnect connect_fail disconnect_fail unpair airkiss settings_play_mode
settings_dsd_output settings_break_play settings_replaygain settings_balance settings_language
settings_update_type settings_brightness settings_color settings_bkl_time settings_usb_mode
settings_font_size settings_powersave_time settings_sleep_time play_menu settings_max_vol
settings_digital_filter settings_default_vol settings_clock settings_clock_set volume restore
no_upgrade_file upgrade wifi_song remove_song equalizer_menu remove_folder song_nosupport
no_songlist power_low power_low_off keyboard wifi_password password_short tidal_login login_fail
load_fail settings_language logining check_net_status login_out login_outing need_reboot rm_fail
rm_success data_dealing playlist_name_repeat create_success name_error user_empty password_empty
tidal_subscription tidal_subscription_china loading select_song nosupport wifi_connecting
ssid_empty tune_set tune_reset turn_on_switch reset_tune_fail output_select vol_not_adjust
vol_not_adjust_s no_otg upgrade_warning power_save_shutdown_timer sleep_shutdown_timer
wifi_stop_play name_repeat name_empty vsef_cover load_success save_success vsef_remove no_record
settings_upgrade_type airplay_exit bt_exit dac_exit check_upgrade downloading download_if qrcode
download_fm_success newest_version download_fail firmware_existed checksum_fail net_fail
get_fm_fail unknow_fail adb url_qrcode user_pwd_err storage_not_enough usb_reboot play_remove
m3u_save_type m3u_loading loadlist_success savelist_success repeat_name_op no_m3u bt_vol_adjust
fm_remove bt_connect_type step_date headset_insert date_set addr_fail set_ok max_count step_reset
aac_disable_vsef_eq screensaver_set custom_cover_help settings_time_set settings_dsd_gain
radio_set radio_sensitivity step_sensitivity settings_sound_field settings_theme back_launcher
no_theme tune_preset_tuning order_by error_theme step_standby_warning book_setting book_percent
bookmark_menu bookmark_remove book_remove inexistence screen_rotation search net_info ol_warning
notice online_module volkey_locked record_remove record_back please_insert_tf
please_stop_record""".split()
assert len(NAMES) == 172

# Dialogs whose layouts their owners' scripts write.
OWNED_ELSEWHERE = set()
OWNED_ELSEWHERE |= {"settings_bkl_time", "settings_brightness", "settings_powersave_time",
                    "settings_font_size", "settings_color", "settings_clock",
                    "settings_clock_set", "date_set", "settings_language",
                    "power_save_shutdown_timer", "sleep_shutdown_timer"}  # settings_dialogs/
OWNED_ELSEWHERE |= {"settings_update_type", "settings_usb_mode", "screen_rotation",
                    "screensaver_set", "settings_time_set", "restore", "settings_sleep_time",
                    "settings_theme", "custom_cover_help", "no_theme", "error_theme"}  # same
OWNED_ELSEWHERE |= {"volume", "dac_exit", "wifi_song", "wifi_stop_play"}  # mode_screens/
OWNED_ELSEWHERE |= {"bt_connect_type", "disconnect", "unpair", "bt_scan", "bt_vol_adjust",
                    "bt_exit", "connect_fail"}  # bluetooth/
OWNED_ELSEWHERE |= {"logining", "login_outing", "login_out", "wifi_connecting", "ssid_empty",
                    "user_empty", "password_empty", "password_short", "name_empty",
                    "max_count"}  # text_entry/
OWNED_ELSEWHERE |= {"search"}  # smb/
OWNED_ELSEWHERE |= {"settings_upgrade_type", "upgrade", "check_upgrade", "downloading",
                    "download_fm_success", "firmware_existed"}  # update/
OWNED_ELSEWHERE |= {"record_back", "record_remove", "please_insert_tf", "please_stop_record",
                    "no_record"}  # recorder/
OWNED_ELSEWHERE |= {"step_date", "step_reset", "tune_set", "tune_reset", "tune_preset_tuning",
                    "vsef_cover", "vsef_remove"}  # steps_tuning/
OWNED_ELSEWHERE |= {"airplay_exit"}  # airplay/
OWNED_ELSEWHERE |= {"net_info", "wifi_scan", "ol_warning", "addr_fail", "set_ok"}  # wifi/
OWNED_ELSEWHERE |= {"fm_remove", "headset_insert"}  # radio/make_fm_radio.py
OWNED_ELSEWHERE |= {"output_select", "settings_sound_field", "settings_balance",
                    "settings_break_play", "settings_default_vol", "settings_digital_filter",
                    "settings_dsd_gain", "settings_dsd_output", "settings_max_vol",
                    "settings_play_mode", "settings_replaygain"}  # play_settings/

# Notices: (icon, English, Chinese). The icon is a line icon of the theme's icons\ folder.
NOTICES = {
    "power_low": ("battery", "Battery low. Please charge.", "电量低，请为播放器充电。"),
    "power_low_off": ("battery", "Battery empty. The player turns off.", "电量耗尽，播放器即将关机。"),
    "no_tf": ("folder", "No memory card", "未插入存储卡"),
    "tf_insert": ("folder", "Memory card inserted", "存储卡已插入"),
    "tf_remove": ("folder", "Memory card removed", "存储卡已移除"),
    "otg_insert": ("folder", "USB storage connected", "USB 存储设备已连接"),
    "otg_remove": ("folder", "USB storage removed", "USB 存储设备已移除"),
    "no_otg": ("folder", "No USB storage", "未连接 USB 存储设备"),
    "storage_not_enough": ("folder", "Not enough storage space", "存储空间不足"),
    "usb_audio_insert": ("headphones", "USB audio device connected", "USB 音频设备已连接"),
    "usb_audio_remove": ("headphones", "USB audio device disconnected", "USB 音频设备已断开"),
    "no_song": ("music", "No songs found", "没有找到歌曲"),
    "song_inexistence": ("music", "The song's file is missing", "找不到歌曲文件"),
    "data_dealing": ("list", "Working on it…", "正在处理…"),
    "add_fail": ("list", "Could not add", "添加失败"),
    "add_success": ("list", "Added", "添加成功"),
    "rm_fail": ("list", "Could not remove", "删除失败"),
    "rm_success": ("list", "Removed", "删除成功"),
    "user_pwd_err": ("settings", "Wrong user name or password", "用户名或密码错误"),
    "tidal_subscription_china": ("music", "This service is not available in your region.",
                                 "此服务在您所在的地区不可用。"),
    "vol_not_adjust": ("volume", "The volume cannot be changed on this output",
                       "当前输出无法调节音量"),
    "vol_not_adjust_s": ("volume", "The volume cannot be changed now", "现在无法调节音量"),
    "volkey_locked": ("volume", "The volume keys are locked", "音量键已锁定"),
    "check_net_status": ("wifi", "Please check the network connection", "请检查网络连接"),
    "developing": ("settings", "Coming soon", "敬请期待"),
    "savelist_success": ("list", "Playlists saved", "歌单已保存"),
    "loadlist_success": ("list", "Playlists loaded", "歌单已导入"),
    "turn_on_switch": ("settings", "Switch the equalizer on first", "请先打开均衡器"),
    "aac_disable_vsef_eq": ("settings", "The equalizer is not available for this song",
                            "当前歌曲无法使用均衡器"),
    # Song operations and playlists.
    "select_song": ("list", "Select songs first", "请先选择歌曲"),
    "create_success": ("list", "Playlist created", "歌单已创建"),
    "playlist_name_repeat": ("list", "A playlist with this name exists", "已有同名歌单"),
    "name_error": ("list", "A name cannot hold \\ / : or *", "名称不能包含 \\ / : 或 *"),
    "no_m3u": ("list", "No playlists found", "没有找到歌单"),
}

# The step counter's and the sound tuning's notices.
NOTICES.update({
    "step_standby_warning": ("settings", "Steps are not counted while standby is on",
                             "待机模式下不计步"),
    "reset_tune_fail": ("settings", "Not available with a built-in preset", "内置预设下不可用"),
    "name_repeat": ("list", "This name is already used", "名称已存在"),
    "save_success": ("list", "Saved", "保存成功"),
})

# The now-playing menu's notices.
NOTICES.update({
    "nosupport": ("music", "Not available for this song", "此歌曲不支持此操作"),
    "update_please": ("list", "Update the library first", "请先更新音乐库"),
})

# The firmware update's notices.
NOTICES.update({
    "newest_version": ("settings", "The firmware is up to date", "已是最新版本"),
    "get_fm_fail": ("wifi", "Could not get the update information", "获取升级信息失败"),
    "download_fail": ("wifi", "Download failed", "下载失败"),
    "unknow_fail": ("settings", "Something went wrong. Please try again later.",
                    "出现错误，请稍后再试。"),
    "checksum_fail": ("folder", "The downloaded package is damaged", "下载的升级包已损坏"),
    "upgrade_warning": ("battery", "Charge the player to 30 % or connect the charger first",
                        "请先充电至 30% 或连接充电器"),
    "no_upgrade_file": ("folder", "No update package on the memory card", "存储卡中没有升级包"),
})

# Texts of the dialogs drawn by hand below: key -> (English, Chinese).
EXTRA_TEXTS = {
    "dlg_load_fail": ("Loading failed", "加载失败"),
    "dlg_song_nosupport": ("This song cannot be played", "无法播放此歌曲"),
    "dlg_song_try_to": ("Playing the next song", "即将播放下一首"),
    "dlg_playfail": ("Playback failed", "播放失败"),
    "dlg_tidal_subs_1": ("Your subscription does not include this.", "您的订阅不包含此内容。"),
    "dlg_tidal_subs_2": ("Please check your account.", "请检查您的账户。"),
    "dlg_cancel": ("Cancel", "取消"),
    "dlg_online_module": ("Online service", "在线服务"),
    "dlg_online_tidal": ("Tidal", "Tidal"),
    "dlg_online_qobuz": ("Qobuz", "Qobuz"),
    "dlg_loading": ("Please wait…", "请稍候…"),
    "dlg_m3u_save_type": ("Save playlists", "保存歌单"),
    "dlg_m3u_save_public": ("As playlist files", "保存为歌单文件"),
    "dlg_m3u_save_private": ("As a private backup", "保存为私有备份"),
    "dlg_repeat_ignore": ("Ignore", "忽略"),
    "dlg_repeat_cover": ("Overwrite", "覆盖"),
    "dlg_repeat_reserve": ("Keep both", "保留两者"),
    "dlg_repeat_apply_all": ("Apply to all", "应用到全部"),
    "dlg_order_by": ("Sort by", "排序方式"),
    "dlg_order_by_name": ("Name", "名称"),
    "dlg_order_by_ctime_asc": ("Date added, oldest first", "添加时间（从早到晚）"),
    "dlg_order_by_ctime_desc": ("Date added, newest first", "添加时间（从晚到早）"),
    "dlg_order_by_done": ("Done", "完成"),
    "dlg_eq_custom": ("Custom", "自定义"),
    "dlg_eq_pop": ("Pop", "流行"),
    "dlg_eq_blues": ("Blues", "蓝调"),
    "dlg_eq_classic": ("Classical", "古典"),
    "dlg_eq_jazz": ("Jazz", "爵士"),
    "dlg_eq_rock": ("Rock", "摇滚"),
    "dlg_eq_dance": ("Dance", "舞曲"),
    "dlg_eq_metal": ("Metal", "金属"),
    "dlg_eq_voice": ("Voice", "人声"),
    # Song operations.
    "dlg_add_repeat": ("Already in the list", "已在列表中"),
    "dlg_remove_song_sure": ("Remove this song?", "删除这首歌曲？"),
    "dlg_remove_song_warning": ("Remove the song from the library?", "从音乐库中移除这首歌曲？"),
    "dlg_remove_db_song_sure": ("Remove it from this list?", "从此列表中移除？"),
    "dlg_remove_folder_sure": ("Delete this folder?", "删除此文件夹？"),
    "dlg_remove_folder_warning": ("Delete the folder and its files?", "删除文件夹及其中的文件？"),
    "dlg_remove_file": ("Also delete the file", "同时删除文件"),
    "dlg_yes": ("Remove", "删除"),
    "dlg_no": ("Cancel", "取消"),
    # Books.
    "dlg_inexistence": ("Not found", "未找到"),
    "dlg_bookmark_remove": ("Remove this bookmark?", "删除这个书签？"),
    "dlg_book_remove": ("Remove this book?", "删除这本书？"),
    "dlg_book_percent": ("Reading progress", "阅读进度"),
    "dlg_book_setting": ("Reading settings", "阅读设置"),
    "dlg_book_size_small": ("Small", "小"),
    "dlg_book_size_middle": ("Medium", "中"),
    "dlg_book_size_big": ("Large", "大"),
    "dlg_book_key_page": ("Turn pages with the keys", "按键翻页"),
    "dlg_book_done": ("Done", "完成"),
}

# The now-playing remove dialog.
EXTRA_TEXTS.update({
    "dlg_play_remove_sure": ("Delete this song's file?", "删除这首歌曲的文件？"),
    "dlg_play_remove_warning": ("Remove this song from the library?", "从音乐库中移除这首歌曲？"),
    "dlg_play_remove_db_sure": ("The file stays unless the box is ticked.",
                                "不勾选时文件会保留。"),
})

CARD_W = 312
PAD = 16
TEXT = 16  # body text size
ICON = 24
SPINNER = 40
SPINNER_FRAMES = 8
C = colours(1)  # theme1 is the dark theme


def hexcolour(c):
    return "0x" + c.lstrip("#").upper()


def text_view(name, x, y, w, h, key=None, size=TEXT, colour=None, lines=0, align="center",
              ini=TEXT_FILE):
    tv = {"name": name}
    if key:
        tv["ini"] = ini
        tv["text"] = key
    tv.update({"type": align, "color": hexcolour(colour or C["text"]), "x": x, "y": y, "w": w,
               "h": h, "size": size})
    if lines:
        tv["measure"] = lines
    tv["textview"] = True
    return tv


def image_view(name, x, y, w, h, paths):
    iv = {"name": name}
    for p in paths:
        iv.setdefault("img_path", [])
        iv["img_path"].append(p)
    iv.update({"x": x, "y": y, "w": w, "h": h, "imageview": True})
    return iv


def group(name, x, y, w, h, colour, children):
    return {"children": children, "name": name, "x": x, "y": y, "w": w, "h": h,
            "color": hexcolour(colour), "viewgroup": True}


def card(name, h, children):
    """The root layer on the surface colour, framed by one-pixel lines drawn over the content;
    the content comes first, so a dialog's first child is its own first view."""
    line = C["line"]
    frame = [group("dialog_%s_vg_line_%s" % (name, side), x, y, w, lh, line, [])
             for side, x, y, w, lh in (("top", 0, 0, CARD_W, 1), ("bottom", 0, h - 1, CARD_W, 1),
                                       ("left", 0, 0, 1, h), ("right", CARD_W - 1, 0, 1, h))]
    return {"children": children + frame, "name": "vg_dialog_" + name, "type": "wmt_view",
            "wmtview_x": (360 - CARD_W) // 2, "wmtview_y": (480 - h) // 2,
            "wmtview_w": CARD_W, "wmtview_h": h, "x": 0, "y": 0, "w": CARD_W, "h": h,
            "color": hexcolour(C["surface"]), "viewgroup": True}


def icon_at(name, icon, y=20):
    return image_view("dialog_%s_iv_icon" % name, (CARD_W - ICON) // 2, y, ICON, ICON,
                      ["icons\\%s.png" % icon])


# Notices whose text the code replaces name it as the code asks for it.
TEXT_NAMES = {"no_song": "tv_no_song"}


def notice(name, icon):
    body_w = CARD_W - 2 * PAD
    return card(name, 144, [icon_at(name, icon),
                            text_view(TEXT_NAMES.get(name, "dialog_%s_tv_text" % name), PAD, 56,
                                      body_w, 64,
                                      "dlg_" + name, lines=1)])


def custom(name):
    body_w = CARD_W - 2 * PAD
    if name == "load_fail":
        return card(name, 144, [
            text_view("tv_load_fail", PAD, 24, body_w, 48, "dlg_load_fail", lines=1),
            text_view("tv_load_fail_err_code", PAD, 80, body_w, 32, size=13,
                      colour=C["text_secondary"])])
    if name == "song_nosupport":
        return card(name, 144, [
            text_view("tv_song_nosupport", PAD, 24, body_w, 48, "dlg_song_nosupport", lines=1),
            text_view("tv_song_try_to", PAD, 80, body_w, 32, "dlg_song_try_to", size=13,
                      colour=C["text_secondary"])])
    if name == "playfail":
        return card(name, 144, [icon_at(name, "music"),
                                text_view("tv_playfail", PAD, 56, body_w, 64, "dlg_playfail",
                                          lines=1)])
    if name == "tidal_subscription":
        return card(name, 160, [
            text_view("tv_tidal_subs_1", PAD, 20, body_w, 64, "dlg_tidal_subs_1", lines=1),
            text_view("tv_tidal_subs_2", PAD, 88, body_w, 48, "dlg_tidal_subs_2", size=13,
                      colour=C["text_secondary"], lines=1)])
    if name == "notice":
        # The opener writes the text into the first child.
        return card(name, 144, [text_view("dialog_notice_tv_text", PAD, 24, body_w, 96, lines=1)])
    if name == "volume":
        return card(name, 112, [icon_at(name, "volume", 20),
                                text_view("volume_tv_vol", PAD, 56, body_w, 36, size=28)])
    if name == "music_update":
        frames = ["dialog\\update_%d.png" % i for i in range(SPINNER_FRAMES)]
        # In the spinner's place once the update is done.
        done = image_view("iv_update_done", (CARD_W - SPINNER) // 2, 16, SPINNER, SPINNER,
                          ["dialog\\update_done.png"])
        del done["imageview"]
        done.update({"visible": "hide", "imageview": True})
        cancel = group("vg_update_cancel", PAD, 140, body_w, 44, C["plate"], [text_view("update_tv_cancel", 0, 0, body_w, 44,
                                                  "dlg_cancel")])
        return card(name, 200, [
            image_view("iv_update_icon", (CARD_W - SPINNER) // 2, 16, SPINNER, SPINNER, frames),
            done,
            text_view("tv_music_update", PAD, 64, body_w, 32, "updating_file",
                      ini="update.ini"),
            text_view("tv_music_update_count", PAD, 96, body_w, 32, size=13,
                      colour=C["text_secondary"]),
            cancel])
    if name == "online_module":
        # Two choices, the one in force marked by its select picture's focus image, and back.
        def choice(service, y):
            mark = image_view("online_module_iv_%s_select" % service, body_w - ICON - 8, 10,
                              ICON, ICON, ["module_label\\select.png"])
            del mark["imageview"]
            mark.update({"img_focus_path": ["module_label\\select_f.png"], "imageview": True})
            return group("online_module_vg_" + service, PAD, y, body_w, 44, C["surface"], [
                text_view("online_module_tv_" + service, 8, 0, body_w - ICON - 24, 44,
                          "dlg_online_" + service, align="left"), mark])
        back = group("online_module_vg_back", PAD, 164, body_w, 44, C["plate"],
                     [text_view("online_module_tv_back", 0, 0, body_w, 44, "dlg_cancel")])
        return card(name, 224, [
            text_view("online_module_tv_title", PAD, 12, body_w, 36, "dlg_online_module", size=19),
            choice("tidal", 56), choice("qobuz", 104), back])
    if name == "loading":
        frames = ["dialog\\update_%d.png" % i for i in range(SPINNER_FRAMES)]
        return card(name, 144, [
            image_view("dialog_iv_loading", (CARD_W - SPINNER) // 2, 24, SPINNER, SPINNER, frames),
            text_view("dialog_loading_tv_text", PAD, 80, body_w, 40, "dlg_loading")])
    if name == "m3u_save_type":
        def row(key, y, text, colour):
            return group("m3u_save_type_vg_" + key, PAD, y, body_w, 44, colour, [
                text_view("m3u_save_type_tv_" + key, 8, 0, body_w - 16, 44, text)])
        return card(name, 224, [
            text_view("m3u_save_type_tv_title", PAD, 12, body_w, 36, "dlg_m3u_save_type",
                      size=19),
            row("public", 56, "dlg_m3u_save_public", C["surface"]),
            row("private", 104, "dlg_m3u_save_private", C["surface"]),
            row("back", 164, "dlg_cancel", C["plate"])])
    if name == "order_by":
        # Three orders, the one in force marked by its select picture's focus image, and done.
        def order(key, y):
            mark = image_view("order_by_%s_iv_select" % key, body_w - ICON - 8, 10, ICON, ICON,
                              ["module_label\\select.png"])
            del mark["imageview"]
            mark.update({"img_focus_path": ["module_label\\select_f.png"], "imageview": True})
            return group("order_by_%s_vg" % key, PAD, y, body_w, 44, C["surface"], [
                text_view("order_by_%s_tv" % key, 8, 0, body_w - ICON - 24, 44,
                          "dlg_order_by_" + key, align="left"), mark])
        back = group("order_by_vg_back", PAD, 212, body_w, 44, C["plate"],
                     [text_view("order_by_tv_back", 0, 0, body_w, 44, "dlg_order_by_done")])
        return card(name, 272, [
            text_view("order_by_tv_title", PAD, 12, body_w, 36, "dlg_order_by", size=19),
            order("name", 56), order("ctime_asc", 104), order("ctime_desc", 152), back])
    if name == "repeat_name_op":
        # The title's "xxx" is replaced by the conflicting name when the dialog opens.
        def choice(key, y, text):
            return text_view("repeat_name_op_tv_" + key, PAD, y, body_w, 40, text)
        box = image_view("repeat_name_op_iv_select", PAD, 222, ICON, ICON,
                         ["module_label\\select.png"])
        del box["imageview"]
        box.update({"img_focus_path": ["module_label\\select_f.png"], "imageview": True})
        return card(name, 264, [
            text_view("repeat_name_op_tv_title", PAD, 12, body_w, 64, "name_conflict",
                      lines=1, ini="m3u.ini"),
            choice("ignore", 84, "dlg_repeat_ignore"),
            choice("cover", 128, "dlg_repeat_cover"),
            choice("reserve", 172, "dlg_repeat_reserve"),
            box,
            text_view("repeat_name_op_tv_apply_all", PAD + ICON + 8, 216, body_w - ICON - 8, 36,
                      "dlg_repeat_apply_all", align="left")])
    if name == "equalizer_menu":
        # One row per preset; the code shows the mark of the one in force.
        rows = ["custom", "pop", "blues", "classic", "jazz", "rock", "dance", "metal", "voice"]
        children = []
        for i, key in enumerate(rows):
            y = 8 + i * 44
            children.append(text_view("eq_menu_tv_" + key, PAD, y, body_w, 44, "dlg_eq_" + key,
                                      align="left"))
            mark = image_view("eq_menu_iv_" + key, PAD + body_w - ICON - 8, y + 10, ICON, ICON,
                              ["module_label\\select_f.png"])
            del mark["imageview"]
            mark.update({"visible": "hide", "imageview": True})
            children.append(mark)
        return card(name, 16 + 44 * len(rows), children)
    if name == "qrcode":
        # The code is drawn into the picture view when it is drawn; white around it.
        title = text_view("qrcode_tv_title", PAD, 12, body_w, 36, "serial_number", size=19,
                          ini="about_dev.ini")
        return card(name, 272, [title, group("qrcode_vg_plate", (CARD_W - 200) // 2, 56, 200,
                                             200, "#FFFFFF", []),
                                image_view("qrcode_iv_qrcode", (CARD_W - 200) // 2, 56, 200, 200,
                                           [])])
    if name == "url_qrcode":
        return card(name, 280, [image_view("url_qrcode_iv_qrcode", (CARD_W - 255) // 2, 12, 255,
                                           255, ["about\\guide.png", "about\\community.png"])])
    if name == "adb":
        return card(name, 112, [text_view("tv_adb", PAD, 24, body_w, 64, size=17)])
    if name == "add_repeat":
        return card(name, 144, [icon_at(name, "list"),
                                text_view("tv_add_repeat", PAD, 56, body_w, 64, "dlg_add_repeat",
                                          lines=1)])
    if name in ("remove_song", "remove_folder"):
        return remove_card(name)
    if name == "play_remove":
        return play_remove_card()
    if name == "bookmark_menu":
        # Add, list, favourite; the favourite's second picture is its selected look.
        step = CARD_W // 3
        views = [image_view("bookmark_menu_iv_" + key, i * step + (step - 48) // 2, 48, 48, 48,
                            pictures)
                 for i, (key, pictures) in enumerate((
                     ("addbookmark", ["dialog\\bookmark_add.png", "dialog\\bookmark_add_f.png"]),
                     ("bookmark", ["dialog\\bookmark_list.png", "dialog\\bookmark_list_f.png"]),
                     ("collect", ["dialog\\bookmark_collect.png",
                                  "dialog\\bookmark_collect_f.png"])))]
        return card(name, 144, views)
    if name in ("bookmark_remove", "book_remove"):
        return book_remove_card(name)
    if name == "book_percent":
        return book_percent_card()
    if name == "book_setting":
        return book_setting_card()
    if name == "inexistence":
        # The book screens write their own text over the default one.
        return card(name, 144, [icon_at(name, "list"),
                                text_view("tv_inexistence", PAD, 56, body_w, 64,
                                          "dlg_inexistence", lines=1)])
    return None


def remove_card(name):
    """A confirmation: the question, the warning or the list-only question in its place, the
    "also delete the file" box (its second picture is the checked box) and the two buttons.
    The question and the box keep the "remove_song_" names in both cards: the code finds them
    by those names."""
    body_w = CARD_W - 2 * PAD
    half = (body_w - 8) // 2
    folder = name == "remove_folder"
    sure = "dlg_remove_folder_sure" if folder else "dlg_remove_song_sure"
    warning = "dlg_remove_folder_warning" if folder else "dlg_remove_song_warning"
    # The three questions share one place: a list shows one of them.
    db_sure = text_view("remove_db_song_tv_sure", PAD, 24, body_w, 56, "dlg_remove_db_song_sure",
                        size=17, lines=1)
    # Hidden until a list needs it; keys after the kind marker are not read.
    del db_sure["textview"]
    db_sure.update({"visible": "hide", "textview": True})
    views = [text_view("remove_song_tv_sure", PAD, 24, body_w, 56, sure, size=17, lines=1),
             text_view("remove_song_tv_warning", PAD, 24, body_w, 56, warning, size=17, lines=1),
             db_sure]
    if not folder:
        views += [image_view("remove_song_iv_select", PAD, 102, ICON, ICON,
                             ["module_label\\select.png", "module_label\\select_f.png"]),
                  text_view("remove_song_tv_file", PAD + ICON + 8, 96, body_w - ICON - 8, 36,
                            "dlg_remove_file", size=14, align="left")]
    buttons = [group("%s_vg_buttons" % name, PAD, 148, body_w, 44, C["surface"], [
        text_view("%s_tv_no" % name, 0, 0, half, 44, "dlg_no"),
        text_view("%s_tv_yes" % name, half + 8, 0, half, 44, "dlg_yes",
                  colour=C["accent_text"])])]
    return card(name, 208, views + buttons)


def book_remove_card(name):
    """The question (a title the code may rewrite), for a book the "also delete the file" box,
    and the two buttons."""
    body_w = CARD_W - 2 * PAD
    half = (body_w - 8) // 2
    views = [text_view("%s_tv_title" % name, PAD, 24, body_w, 56, "dlg_" + name, size=17,
                       lines=1)]
    if name == "book_remove":
        views += [image_view("book_remove_iv_select", PAD, 102, ICON, ICON,
                             ["module_label\\select.png", "module_label\\select_f.png"]),
                  text_view("book_remove_tv_file", PAD + ICON + 8, 96, body_w - ICON - 8, 36,
                            "dlg_remove_file", size=14, align="left")]
    top = 148 if name == "book_remove" else 88
    views.append(group("%s_vg_buttons" % name, PAD, top, body_w, 44, C["surface"], [
        text_view("%s_tv_no" % name, 0, 0, half, 44, "dlg_no"),
        text_view("%s_tv_yes" % name, half + 8, 0, half, 44, "dlg_yes",
                  colour=C["accent_text"])]))
    return card(name, top + 60, views)


def with_focus_colour(view, colour):
    """A text view whose focus colour marks the current choice (the kind key stays last)."""
    del view["textview"]
    view.update({"focus_color": hexcolour(colour), "textview": True})
    return view


def book_percent_card():
    """The title, the share the reader shows, and the bar over the whole book."""
    body_w = CARD_W - 2 * PAD
    bar = {"name": "book_percent_pb",
           "img_path": ["play_settings\\slider_track.png", "play_settings\\slider_knob.png"],
           "img_focus_path": ["play_settings\\slider_fill.png"],
           "style": "horizon", "color": hexcolour(C["text_secondary"]),
           "x": PAD, "y": 56, "w": body_w, "h": 48, "progress_bar": True}
    return card("book_percent", 120, [
        text_view("book_percent_tv_title", PAD, 12, 200, 32, "dlg_book_percent", size=17,
                  align="left"),
        text_view("book_percent_tv_val", PAD + 200, 14, body_w - 200, 28, size=19,
                  colour=C["accent_text"], align="right"),
        bar])


def book_setting_card():
    """The title, four colour swatches (the code paints them from the theme), the three text
    sizes (the current one in the accent), the key-paging switch and the done plate."""
    body_w = CARD_W - 2 * PAD
    gap = 8
    swatch_w = (body_w - 3 * gap) // 4
    size_w = (body_w - 2 * gap) // 3
    views = [text_view("book_setting_tv_title", PAD, 12, body_w, 36, "dlg_book_setting", size=19,
                       align="left")]
    # Each swatch text sits on a plate of its own that the code paints in the swatch colour.
    views += [group("book_setting_vg_swatch_%d" % i, PAD + i * (swatch_w + gap), 56, swatch_w, 48,
                    C["plate"], [text_view("book_setting_tv_%d" % i, 0, 0, swatch_w, 48, size=20)])
              for i in range(4)]
    for i, (key, size) in enumerate((("small", 15), ("middle", 18), ("big", 21))):
        text = with_focus_colour(text_view("book_setting_tv_" + key, 0, 0, size_w, 44,
                                           "dlg_book_size_" + key, size=size), C["accent_text"])
        views.append(group("book_setting_vg_" + key, PAD + i * (size_w + gap), 120, size_w, 44,
                           C["plate"], [text]))
    views += [text_view("book_setting_tv_key", PAD, 176, body_w - 56, 44, "dlg_book_key_page",
                        size=15, align="left"),
              image_view("book_setting_iv_key", CARD_W - PAD - 48, 184, 48, 28,
                         ["set_dialog\\switch_off.png", "set_dialog\\switch_on.png"]),
              group("book_setting_vg_back", PAD, 232, body_w, 44, C["plate"], [
                  text_view("book_setting_tv_back", 0, 0, body_w, 44, "dlg_book_done",
                            colour=C["accent_text"])])]
    return card("book_setting", 292, views)


BOOKMARK_ICONS = {
    "bookmark_add": '<path d="M6 4h12v16l-6-4-6 4z"/><path d="M12 7v6M9 10h6"/>',
    "bookmark_list": '<path d="M8 6h12M8 12h12M8 18h12"/><circle cx="4" cy="6" r="1"/>'
                     '<circle cx="4" cy="12" r="1"/><circle cx="4" cy="18" r="1"/>',
    "bookmark_collect": ('<path d="M12 20s-7.5-4.6-7.5-10.2A4.3 4.3 0 0 1 12 7.3a4.3 4.3 0 0 1 '
                         '7.5 2.5C19.5 15.4 12 20 12 20z"/>'),
}


def write_bookmark_icons():
    """The bookmark menu's pictures: outlined in the text colour, the selected look filled in
    the accent colour."""
    for theme in THEMES:
        c = colours(theme)
        out = os.path.join(ROOT, "quarn", "theme%d" % theme, "dialog")
        os.makedirs(out, exist_ok=True)
        for key, body in BOOKMARK_ICONS.items():
            for suffix, stroke, fill in (("", c["text"], "none"),
                                         ("_f", c["accent_text"], c["accent_text"])):
                svg = ('<g transform="scale(2)" fill="%s" stroke="%s" stroke-width="2" '
                       'stroke-linecap="round" stroke-linejoin="round">%s</g>'
                       % (fill if key == "bookmark_collect" else "none", stroke, body))
                render(48, 48, svg, os.path.join(out, key + suffix + ".png"))


def play_remove_card():
    """The now-playing remove dialog: the question of a folder or list removal in one place,
    or, for a library song, the warning, its note and the "also delete the file" box; the code
    shows the views of its kind."""
    body_w = CARD_W - 2 * PAD
    half = (body_w - 8) // 2

    def hidden(view):
        del view[next(k for k in ("textview", "imageview") if k in view)]
        kind = "imageview" if "img_path" in view else "textview"
        view.update({"visible": "hide", kind: True})
        return view
    box = image_view("play_remove_iv_select", PAD, 102, ICON, ICON,
                     ["module_label\\select.png", "module_label\\select_f.png"])
    views = [
        hidden(text_view("play_remove_tv_sure", PAD, 24, body_w, 56, "dlg_play_remove_sure",
                         size=17, lines=1)),
        text_view("play_remove_tv_warning", PAD, 16, body_w, 44, "dlg_play_remove_warning",
                  size=17, lines=1),
        text_view("remove_db_song_tv_sure", PAD, 60, body_w, 32, "dlg_play_remove_db_sure",
                  size=13, colour=C["text_secondary"], lines=1),
        box,
        text_view("play_remove_tv_file", PAD + ICON + 8, 96, body_w - ICON - 8, 36,
                  "dlg_remove_file", size=14, align="left"),
        group("play_remove_vg_buttons", PAD, 148, body_w, 44, C["surface"], [
            text_view("play_remove_tv_no", 0, 0, half, 44, "dlg_no"),
            text_view("play_remove_tv_yes", half + 8, 0, half, 44, "dlg_yes",
                      colour=C["accent_text"])]),
    ]
    return card("play_remove", 208, views)


def plain(name):
    return card(name, 144, [])


def to_json(node, indent=0):
    """Layout files repeat keys ("viewgroup", "textview" …) for children; json can't, so the
    objects are written by hand."""
    pad = "  " * (indent + 1)
    lines = []
    for child in node.get("children", []):
        kind = next((k for k in ("viewgroup", "imageview", "progress_bar") if child.get(k)),
                    "textview")
        lines.append('%s"%s": %s' % (pad, kind, to_json(child, indent + 1)))
    for key, value in node.items():
        if key == "children":
            continue
        if key in ("img_path", "img_focus_path"):
            lines.extend('%s"%s": %s' % (pad, key, json.dumps(p)) for p in value)
            continue
        lines.append("%s%s: %s" % (pad, json.dumps(key), json.dumps(value, ensure_ascii=False)))
    return "{\n" + ",\n".join(lines) + "\n" + "  " * indent + "}"


def layout_text(root):
    return '{\n  "viewgroup": %s,\n  "add_layout": true\n}\n' % to_json(root, 1)


def write_texts():
    """Puts this script's texts into both text sources: a key already there keeps its line, with
    the text replaced; a new one is added at the end. Every other line stays as it is."""
    texts = {k: v for k, v in EXTRA_TEXTS.items()}
    for name, (_, en, zh) in NOTICES.items():
        texts["dlg_" + name] = (en, zh)
    for index, (language, path) in enumerate(TEXTS.items()):
        put_texts(path, [(key, texts[key][index]) for key in sorted(texts)])


def spinner_frame(colour, track, step):
    """A ring with a bright arc, turned by one eighth per frame."""
    r, cx = 16, SPINNER / 2
    start = step * 2 * math.pi / SPINNER_FRAMES
    end = start + math.pi / 2
    x0, y0 = cx + r * math.sin(start), cx - r * math.cos(start)
    x1, y1 = cx + r * math.sin(end), cx - r * math.cos(end)
    return ('<circle cx="%g" cy="%g" r="%d" fill="none" stroke="%s" stroke-width="3"/>'
            '<path d="M %.2f %.2f A %d %d 0 0 1 %.2f %.2f" fill="none" stroke="%s" '
            'stroke-width="3" stroke-linecap="round"/>'
            % (cx, cx, r, track, x0, y0, r, r, x1, y1, colour))


def done_mark(colour):
    """The spinner's ring closed in the accent, a check inside: the work is finished."""
    r, cx = 16, SPINNER / 2
    return ('<circle cx="%g" cy="%g" r="%d" fill="none" stroke="%s" stroke-width="3"/>'
            '<path d="M %g %g l 5 5 l 10 -10" fill="none" stroke="%s" stroke-width="3" '
            'stroke-linecap="round" stroke-linejoin="round"/>'
            % (cx, cx, r, colour, cx - 8, cx, colour))


def write_spinners():
    for theme in THEMES:
        c = colours(theme)
        out = os.path.join(ROOT, "quarn", "theme%d" % theme, "dialog")
        os.makedirs(out, exist_ok=True)
        for step in range(SPINNER_FRAMES):
            render(SPINNER, SPINNER, spinner_frame(c["accent_text"], c["line"], step),
                   os.path.join(out, "update_%d.png" % step))
        render(SPINNER, SPINNER, done_mark(c["accent_text"]), os.path.join(out, "update_done.png"))


def main():
    check()
    os.makedirs(LAYOUT, exist_ok=True)
    for name in dict.fromkeys(NAMES):
        if name in OWNED_ELSEWHERE:
            continue
        if name in NOTICES:
            root = notice(name, NOTICES[name][0])
        else:
            root = custom(name) or plain(name)
        with open(os.path.join(LAYOUT, name + ".dlg"), "w", encoding="utf-8") as f:
            f.write(layout_text(root))
    write_texts()
    write_spinners()
    write_bookmark_icons()


if __name__ == "__main__":
    main()
