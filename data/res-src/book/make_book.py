#!/usr/bin/env python3
"""Writes the e-book screens' resources: the five list layouts (the reader "vg_listview_book",
the main book menu and the lists of all, favourite and recently read books) into theme1's
"listview" folder, the main menu's row pictures into each theme's "listview" folder, the texts
of "book.ini" in English and simplified Chinese, and keeps the book folder "a:\\book\\" in the
data tree.

The reader's rows are the laid-out lines of a book: 32 px each, so that its 61,580,788 virtual
rows stay below 2^31 pixels, and the list starts in the middle of them ("content_y"), leaving
room above for the text before the last-read position. The menu rows carry one line icon per
row (update the library, all books, favourites, the book folder, recently read), drawn on the
24 px grid with 2 px round strokes in the theme's text colour.

SVG rendered with rsvg-convert (librsvg2-bin).

    data/res-src/book/make_book.py [DATA_DIR]
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "listview"))
from palette import THEMES, check, colours  # noqa: E402
from texts_file import put_texts  # noqa: E402
from svg_render import render  # noqa: E402
import make_listview_layouts as lv  # noqa: E402

W = lv.W
TOP = 88              # under the settings title bar (status bar included)
ROWS = 61580788       # the reader's virtual rows
LINE_H = 32           # the reader's row height: ROWS * LINE_H < 2^31
assert ROWS * LINE_H < 2 ** 31
SIDE = 24             # the reader's side margins; its lines are W - 2 * SIDE wide
LIST_ROW_H = 64
ICON = 32

# The menu's pictures, one per row, in row order.
MENU_ICONS = {
    "book_menu_search": '<path d="M20 12a8 8 0 1 1-2.3-5.7"/><path d="M20 4v4h-4"/>',
    "book_menu_ebook": ('<path d="M12 6.5C10 5 7 4.5 4 5v13c3-.5 6 0 8 1.5 2-1.5 5-2 8-1.5V5'
                        'c-3-.5-6 0-8 1.5z"/><path d="M12 6.5v13"/>'),
    "book_menu_collect": ('<path d="M12 20s-7.5-4.6-7.5-10.2A4.3 4.3 0 0 1 12 7.3a4.3 4.3 0 0 1 '
                          '7.5 2.5C19.5 15.4 12 20 12 20z"/>'),
    "book_menu_explorer": '<path d="M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z"/>',
    "book_menu_recent": '<circle cx="12" cy="12" r="8"/><path d="M12 8v4l3 2"/>',
}


def stroked(colour, body):
    return ('<g transform="scale(%g)" fill="none" stroke="%s" stroke-width="2" '
            'stroke-linecap="round" stroke-linejoin="round">%s</g>' % (ICON / 24, colour, body))


def group(name, fields, children):
    return lv.element("viewgroup", [("name", name)] + fields, children, indent="  ")


def reader_layout(c):
    height = 480 - TOP
    content = ROWS * LINE_H
    start = (ROWS // 2) * LINE_H
    template = lv.element("viewgroup", [
        ("name", "vg_listview_item_book"), ("x", 0), ("y", 0), ("w", W), ("h", LINE_H),
        ("part", 1), ("visible", "hide")],
        [lv.text("listview_book_tv_title", SIDE, 0, W - 2 * SIDE, LINE_H, 20, c["text"])], indent="    ")
    root = lv.element("viewgroup", [
        ("name", "vg_listview_book"), ("x", 0), ("y", 0), ("w", W), ("h", height),
        ("wmtview_x", 0), ("wmtview_y", TOP), ("wmtview_w", W), ("wmtview_h", height),
        ("content_x", 0), ("content_y", start), ("content_w", W), ("content_h", content),
        ("flag", "v_scroll"), ("scroll_min_x", 0), ("scroll_max_x", 0),
        ("scroll_min_y", 0), ("scroll_max_y", content),
        ("zorder", 10), ("color", "0x000000")], [template])
    return "{\n" + root + ',\n  "add_layout": true\n}\n'


def list_layout(name, c, title_name=None):
    short = name[len("vg_listview_"):]
    p = "listview_%s_" % short
    menu = short == "main_book"
    views = [lv.image(p + "iv_cover", 16, 16, ICON, ICON,
                      list(MENU_ICONS) if menu else ["cover32_book"]),
             lv.text(title_name or p + "tv_title", 64, 20, 240, 24, 16, c["text"]),
             lv.image(p + "iv_menu", 320, 20, 24, 24, ["enter" if menu else "menu"]),
             lv.image(p + "iv_line", 16, LIST_ROW_H - 1, W - 32, 1, ["line"])]
    if short == "bookmark":
        # A bookmark row: its line's text over a second, quieter line.
        views[1] = lv.text(p + "tv_title", 64, 10, 240, 24, 16, c["text"])
        views.insert(2, lv.text(p + "tv_attr", 64, 34, 240, 20, 13, c["text_secondary"]))
    height = 480 - TOP
    template = lv.element("viewgroup", [
        ("name", "vg_listview_item_" + short), ("x", 0), ("y", 0), ("w", W), ("h", LIST_ROW_H),
        ("part", 1), ("visible", "hide")], views, indent="    ")
    root = lv.element("viewgroup", [
        ("name", name), ("x", 0), ("y", 0), ("w", W), ("h", height),
        ("wmtview_x", 0), ("wmtview_y", TOP), ("wmtview_w", W), ("wmtview_h", height),
        ("flag", "v_scroll"), ("scroll_min_x", 0), ("scroll_max_x", W),
        ("scroll_min_y", -(height // 3)), ("scroll_max_y", 0),
        ("zorder", 10), ("color", "0x" + c["background"].lstrip("#"))], [template])
    return "{\n" + root + ',\n  "add_layout": true\n}\n'


TEXTS = {
    "english": [("search", "Update the library"), ("explorer", "Book folder"),
                ("no_file", "No books in the book folder"),
                ("no_bookmark", "This book has no bookmarks"),
                ("rm_collect", "Remove from the favourites?"),
                ("rm_recent", "Remove from the recently read?")],
    "simplified_chinese": [("search", "更新书库"), ("explorer", "书籍文件夹"),
                           ("no_file", "书籍文件夹中没有书"),
                           ("no_bookmark", "这本书没有书签"),
                           ("rm_collect", "从收藏中删除？"),
                           ("rm_recent", "从最近阅读中删除？")],
}


def write_texts(data):
    """Adds the keys this script owns to "book.ini", keeping every other line as it stands."""
    for language, rows in TEXTS.items():
        path = os.path.join(data, "res", "MIREL", "str", language, "book.ini.txt")
        put_texts(path, list(rows))


def main():
    check()
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..")
    folder = os.path.join(data, "res", "MIREL", "layout", "theme1", "listview")
    os.makedirs(folder, exist_ok=True)
    c = colours(1)
    lv.FOCUS = c["accent_text"]
    layouts = {
        "vg_listview_book": reader_layout(c),
        "vg_listview_main_book": list_layout("vg_listview_main_book", c),
        "vg_listview_book_list": list_layout("vg_listview_book_list", c),
        "vg_listview_book_collect": list_layout("vg_listview_book_collect", c),
        "vg_listview_book_recent": list_layout("vg_listview_book_recent", c,
                                               "listview_main_book_tv_title"),
        "vg_listview_bookmark": list_layout("vg_listview_bookmark", c),
    }
    for name, text in layouts.items():
        with open(os.path.join(folder, name + ".listview"), "w", encoding="utf-8") as f:
            f.write(text)
    for theme in THEMES:
        c = colours(theme)
        out = os.path.join(data, "res", "MIREL", "quarn", "theme%d" % theme, "listview")
        os.makedirs(out, exist_ok=True)
        for name, body in MENU_ICONS.items():
            render(ICON, ICON, stroked(c["text"], body), os.path.join(out, name + ".png"))
    write_texts(data)
    book = os.path.join(data, "sys", "book")
    os.makedirs(book, exist_ok=True)
    open(os.path.join(book, ".gitkeep"), "a").close()


if __name__ == "__main__":
    main()
