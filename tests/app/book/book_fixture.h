// The book screens' bench: the staged data tree with the program's hook tables, the music and
// book databases on it, generated books on drive A: in four encodings, and a fixed character
// measure (10 px for ASCII, 20 px for anything wider) so that line breaks are known.
#pragma once

#include <gtest/gtest.h>
#include <iconv.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/book/book.h"
#include "app/settings/settings.h"
#include "app/system/system.h"
#include "ebook/ebook.h"
#include "musicdb/music_db.h"
#include "musicdb/musicdb.h"
#include "quarn/dialog/dialog.h"
#include "quarn/graphics/font.h"
#include "quarn/graphics/gesture.h"
#include "quarn/layout/layout.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/system_record.h"
#include "lists/listthread/listthread.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/textview.h"
#include "tests/app/topbar_fixture.h"

namespace book_test {

using namespace std::chrono_literals;
using namespace topbar_test;

// Brings the book screens up before each test and down after it, and gives tests the means to
// write a book, open a reader on it, read its rows back and press dialog views. Text runs from
// numbered_lines through encode and write_book to a device path, which open_reader takes and
// draw_screen turns back into strings. Open lists hang on one ring whose head is g_head: it must
// be linked to itself before the registry hooks go in, and a head that points to itself means no
// list is left.
inline qn_listview_entry g_head;
// Answers the same head whichever activity asks, so tests and registry see one ring of lists.
inline const qn_listview_registry_hooks kRegistry = {
    .head = [](qn_activity*) { return &g_head; },
    .lock = [](qn_activity*) { return 0; },
    .unlock = [](qn_activity*) { return 0; },
};

// A null pointer counts as wide. The limit is 0x80: 'A' measures 10, U+4E00 measures 20.
inline int32_t fixed_width(const char16_t* c) { return c && *c < 0x80 ? 10 : 20; }

enum class encoding { utf8, utf16le, utf16be, gbk };

// Gives the bytes a book file would hold. Only the two UTF-16 forms start with a byte order mark,
// so offset 0 of a UTF-8 or GBK book is its first character.
inline std::string encode(const std::u16string& text, encoding e) {
    std::string out;
    switch (e) {
    case encoding::utf8: {
        // Three bytes per UTF-16 unit are enough, since a surrogate pair needs four bytes for two
        // units; the extra one holds the terminator. The result is read back up to that
        // terminator, so a U+0000 in the text would end the book there.
        std::vector<char> buffer(text.size() * 3 + 1);
        qn_utf16_to_utf8(text.c_str(), buffer.data(), int32_t(buffer.size()));
        return buffer.data();
    }
    case encoding::utf16le:
    case encoding::utf16be: {
        const bool le = e == encoding::utf16le;
        out += le ? "\xFF\xFE" : "\xFE\xFF";
        for (char16_t c : text) {
            // U+4E00 is split into lo 00 and hi 4E and goes out as 00 4E in little endian, 4E 00
            // in big endian.
            const char lo = char(c & 0xFF), hi = char(c >> 8);
            out += le ? lo : hi;
            out += le ? hi : lo;
        }
        return out;
    }
    case encoding::gbk: {
        iconv_t cd = iconv_open("GBK", "UTF-16LE");
        std::string in;
        // The low byte goes first to match the UTF-16LE named to iconv_open, and no mark is added,
        // as it would be converted like text.
        for (char16_t c : text) in += char(c & 0xFF), in += char(c >> 8);
        std::vector<char> buffer(in.size() * 2 + 16);
        char* src = in.data();
        char* dst = buffer.data();
        size_t left = in.size(), room = buffer.size();
        iconv(cd, &src, &left, &dst, &room);
        iconv_close(cd);
        // iconv moves dst past what it wrote, so the distance from the start is the length; the
        // rest of the buffer is padding.
        return std::string(buffer.data(), size_t(dst - buffer.data()));
    }
    }
    return out;
}

// Paragraphs short enough to be one line each: "Line 001 of the book." ...
inline std::u16string numbered_lines(int32_t count, bool chinese = false) {
    std::u16string text;
    for (int32_t i = 1; i <= count; ++i) {
        char head[32];
        std::snprintf(head, sizeof head, "%03d ", i);
        for (const char* p = head; *p; ++p) text += char16_t(*p);
        text += chinese ? u"\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u3002"
                        : u"Line of the book.";
        text += u"\r\n";
    }
    return text;
}

// Each test gets its own bench. Helpers that answer a pointer give null when nothing is found, so
// tests check it before use.
class BookBench : public TopbarTest {
protected:
    void SetUp() override {
        qn_font_log_register();
        qn_font_ft2_register();
        TopbarTest::SetUp();
        sys_data_init();
        sys_data_set(SYS_DATA_LANGUAGE, 2);
        ::testing::internal::CaptureStdout();
        qn_guimain_init_fonts();
        qn_music_db_init("MEMORY", 1024, "..\\..\\data\\res\\usrlocal_media.db");
        ::testing::internal::GetCapturedStdout();
        system.context = qn_context_create();
        qn_system_set(&system);
        qn_system_install_hooks();
        qn_topbar_set_sources(&kFakeSources);
        ASSERT_EQ(qn_touch_dialog_list_create(), 0);
        qn_touch_listview_register();
        // The ring is closed on itself before the hooks are set, so that the first list created
        // finds a valid empty ring.
        g_head.next = g_head.prev = &g_head;
        qn_listview_registry_set_hooks(&kRegistry);
        txt_set_width_measure(fixed_width);
        open_page();
        const wmt_rect at = {0, 0, 0, 0};
        wmt_view_set_geometry(page, &at, 1, WMT_GEOM_Z);
        // write_book opens files but makes no folders, so the book folder has to exist first.
        std::filesystem::create_directories(tree.path("sys/book"));
    }
    void TearDown() override {
        // Lists and pages go first, while the registry hooks, the databases and the system record
        // they were opened with are still in place; those are taken down afterwards.
        close_lists();
        close_all();
        txt_set_width_measure(nullptr);
        ::testing::internal::CaptureStdout();
        qn_touch_dialog_list_destroy();
        qn_music_db_close();
        ::testing::internal::GetCapturedStdout();
        qn_listview_registry_set_hooks(nullptr);
        qn_touch_listview_unregister();
        qn_system_set(nullptr);
        qn_context_free(system.context);
        TopbarTest::TearDown();
        sys_data_deinit();
        qn_guimain_free_fonts();
        qn_font_log_unregister();
        qn_font_ft2_unregister();
    }
    void close_lists() {
        ::testing::internal::CaptureStdout();
        while (g_head.next != &g_head) qn_listview_destroy(g_head.next->listview);
        ::testing::internal::GetCapturedStdout();
    }
    // Closes the reader as its back control does: through its title bar.
    void close_reader() {
        qn_listview* lv = list(QN_BOOK_READER);
        ::testing::internal::CaptureStdout();
        // A reader that has no title bar is destroyed directly.
        if (qn_set_sub_back* bar = qn_settings_list_title_bar(lv))
            qn_set_sub_back_destroy(bar);
        else if (lv)
            qn_listview_destroy(lv);
        ::testing::internal::GetCapturedStdout();
    }
    // Writes a book below "a:\book\" and answers its device path.
    std::u16string write_book(const std::string& name, const std::string& bytes) {
        // Binary mode keeps line ends and byte order marks as given. The temporary stream closes
        // at the end of the statement, so the file is complete before its path is answered. An
        // older book of the same name is overwritten.
        std::ofstream(tree.path("sys/book/" + name), std::ios::binary) << bytes;
        std::u16string path = u"a:\\book\\";
        // Each byte becomes one UTF-16 unit, which is right for ASCII names only.
        for (char c : name) path += char16_t(c);
        return path;
    }
    qn_listview* list(const char* name) {
        qn_listview* lv = nullptr;
        qn_activity_find_listview(a, name, &lv);
        return lv;
    }
    // Tests the condition before each sleep of 10 ms, so the default allows 800 tries. The time
    // spent in the condition itself is not counted, and a limit of 0 answers false without trying.
    static bool wait_for(const std::function<bool()>& done, int32_t ms = 8000) {
        for (int32_t waited = 0; waited < ms; waited += 10) {
            if (done()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // Opens the reader and waits until its list thread has seen it.
    qn_listview* open_reader(const std::u16string& path) {
        ::testing::internal::CaptureStdout();
        qn_book_reader_open(a, path.c_str());
        ::testing::internal::GetCapturedStdout();
        qn_listview* lv = list(QN_BOOK_READER);
        if (lv) {
            // A reader that is not ready in time fails the test but is still returned, as EXPECT
            // does not stop the caller.
            EXPECT_TRUE(wait_for([&] { return qn_list_is_ready(lv->root) == 1; }));
        }
        return lv;
    }
    // A book row as the library update registers it.
    static void add_book(const std::u16string& path, const std::u16string& name) {
        qn_scan_track t{};
        // The first book gets id 1. The record only points into the caller's strings, which
        // therefore have to outlive the insert call.
        t.id = qn_get_table_record_count(u"book") + 1;
        t.path = path.c_str();
        t.name = name.c_str();
        qn_book_op("book_insert", &t);
    }
    void render() {
        ::testing::internal::CaptureStdout();
        wmt_scene_render(system.scene, 1);
        ::testing::internal::GetCapturedStdout();
    }
    // What the binder does for the rows on screen: each fetches its line. Answers the texts.
    std::vector<std::u16string> draw_screen(qn_listview* lv) {
        std::vector<std::u16string> lines;
        // Whole rows scrolled past: a scroll of 20 row heights makes row 20 the first one drawn.
        const int32_t top = qn_book_reader_scroll_y(lv) / lv->row_height;
        for (int32_t r = top; r < top + lv->visible_rows; ++r) {
            qn_book_reader_fields* f = qn_book_reader_fields_of(lv);
            // A base row of -1 means that no row is anchored yet. The first row drawn becomes the
            // anchor, so the rows must be fetched from the top down.
            if (f->base_row == -1) f->base_row = r;
            char16_t text[262] = {};
            qn_book_reader_fetch_line(lv, r, text);
            lines.emplace_back(text);
        }
        return lines;
    }
    static std::string narrow(const std::u16string& text) {
        std::vector<char> out(text.size() * 3 + 1);
        qn_utf16_to_utf8(text.c_str(), out.data(), int32_t(out.size()));
        return out.data();
    }
    std::string progress_text(qn_listview* lv) {
        auto* tv = reinterpret_cast<qn_textview*>(
            qn_set_sub_back_get_child(qn_settings_list_title_bar(lv), 1));
        // A missing view, a view without a getter and a null text all answer an empty string.
        const char16_t* t = tv && tv->get_text ? tv->get_text(tv) : nullptr;
        return t ? narrow(t) : "";
    }
    static bool shown(const char* dialog) {
        qn_touch_dialog* d = nullptr;
        return qn_touch_dialog_find(dialog, &d) == 1;
    }
    qn_view* view(const char* name, const char* kind) {
        return a->layout ? qn_layout_find_view(a->layout, name, kind) : nullptr;
    }
    // A click on a view of an open dialog, as the touch dispatch delivers it.
    void click(const char* dialog, const char* name, const char* kind) {
        qn_touch_dialog* d = nullptr;
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_EQ(qn_touch_dialog_find(dialog, &d), 1) << dialog;
        qn_view* v = view(name, kind);
        ASSERT_NE(v, nullptr) << name;
        ASSERT_NE(v->on_touch, nullptr) << name;
        wmt_event e{};
        ::testing::internal::CaptureStdout();
        // A press, a release and then the click, in the order a finger causes them; the view has
        // to answer 1 to each.
        for (int32_t type : {int32_t(WMT_EV_ACTION_DOWN), int32_t(WMT_EV_ACTION_UP),
                             int32_t(WMT_EV_GESTURE_CLICK)}) {
            e.type = type;
            EXPECT_EQ(v->on_touch(d->scene_view, v, &e), 1);
        }
        ::testing::internal::GetCapturedStdout();
    }
    // Ends every closing dialog (their on-close callbacks run here).
    void settle(bool close_all = true) {
        ::testing::internal::CaptureStdout();
        // With close_all false nothing is asked to close, so a test can see whether its own click
        // did it.
        if (close_all) qn_touch_dialog_close_all();
        // At most 400 rounds of 10 ms, about four seconds, after which it returns without failing.
        // Only the dialogs named below are waited for; one of them left open on purpose costs the
        // full time.
        for (int32_t i = 0; i < 400; ++i) {
            qn_touch_dialog_reap();
            int32_t n = 0;
            qn_touch_dialog_count(&n);
            bool closing = false;
            for (const char* name : {"add_success", "add_repeat", "no_song", "rm_success",
                                     "rm_fail", "bookmark_remove", "book_remove", "book_percent",
                                     "book_setting"})
                closing = closing || shown(name);
            if (!closing) break;
            std::this_thread::sleep_for(10ms);
        }
        ::testing::internal::GetCapturedStdout();
    }
    // The number of a numbered_lines() line ("NNN ..."), or -1.
    static int32_t line_number(const std::u16string& line) {
        // "021 Line of the book." gives 21. Three or more characters that do not begin with a
        // number make stoi throw.
        return line.size() < 3 ? -1 : std::stoi(narrow(line.substr(0, 3)));
    }
    // This draws the whole screen, so it also anchors the base row when that is -1.
    int32_t top_line(qn_listview* lv) { return line_number(draw_screen(lv).front()); }
    ::testing::AssertionResult shot(const std::string& name) {
        render();
        const uint32_t* px = qn_window_get_front_buffer();
        std::vector<uint32_t> opaque(px, px + 360 * 480);
        // The alpha byte is forced to full, so that only the colours take part in the comparison.
        for (uint32_t& p : opaque) p |= 0xFF000000u;
        return qn_test::matches_reference(name, opaque.data(), 360, 480, 360, 2, 0);
    }
};

}  // namespace book_test
