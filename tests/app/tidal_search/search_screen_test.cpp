// The streaming search as a person meets it, on the null host over the staged data tree with
// the fake catalogue: the search tab opens the search view and its history, "abc" typed on the
// on-screen keyboard and its done key list the service's tracks, the result tabs switch the
// result list (one bar at a time), a history row searches again, an empty result says so, a
// Qobuz search keeps its own history; the play-information list and the track view of a track.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/text_entry/text_entry.h"
#include "app/gui_message/gui_message.h"
#include "app/labels/labels.h"
#include "app/tabbar/tabbar.h"
#include "app/tidal_search/search_private.h"
#include "lists/listthread/listthread.h"
#include "lists/listview/rows.h"
#include "lists/listview/touch_listview.h"
#include "quarn/widgets/keyboard_private.h"
#include "quarn/widgets/textview.h"
#include "quarn/widgets/ui_frame.h"
#include "tests/app/qobuz/streaming_screens_fixture.h"
#include "tests/app/tidal_search/history_reader.h"

namespace {

using namespace streaming_screens;

qn_activity* g_running = nullptr;
const qn_ui_hooks kRunning = {
    .current = []() -> qn_ui_frame* { return g_running; },
    .find_layer = [](qn_ui_frame* f, const char* name) {
        return qn_activity_find_view(static_cast<qn_activity*>(f), name);
    },
    .find_element = [](qn_ui_frame* f, const char* name, const char* kind) {
        return qn_layout_find_view(f->layout, name, kind);
    },
    .canvas_ready = [](qn_ui_frame* f, qn_canvas* c) {
        qn_activity_canvas_ready(static_cast<qn_activity*>(f), c);
    },
};

std::vector<std::u16string> history(const char16_t* key) { return history_texts(key); }

class SearchScreens : public StreamingScreens {
protected:
    std::vector<stream_test::Reply> routes() override {
        std::vector<stream_test::Reply> r = catalogue::search_routes();
        for (const stream_test::Reply& base : catalogue::base_routes()) r.push_back(base);
        return r;
    }
    void SetUp() override {
        StreamingScreens::SetUp();
        if (HasFatalFailure()) return;
        qn_keyboardview_register();
        g_running = a;
        qn_ui_set_hooks(&kRunning);
        ::testing::internal::CaptureStdout();
        module_bar_ = qn_module_label_create(a, "orlo_module_label");
        ::testing::internal::GetCapturedStdout();
        ASSERT_NE(module_bar_, nullptr);
    }
    void TearDown() override {
        ::testing::internal::CaptureStdout();
        qn_keyboard_close(a);
        ::testing::internal::GetCapturedStdout();
        StreamingScreens::TearDown();
        qn_ui_set_hooks(nullptr);
        g_running = nullptr;
        qn_keyboardview_unregister();
    }

    // The search tab of the module tab bar opens the view and its history through this.
    qn_tidal_search* open_search(const char* key) {
        ::testing::internal::CaptureStdout();
        qn_bar_open_search(a, key);
        ::testing::internal::GetCapturedStdout();
        qn_view* root = qn_layout_find_view(a->layout, "vg_tidal_search_orlo", QN_LAYOUT_KIND_VIEWGROUP);
        return root ? static_cast<qn_tidal_search*>(root->user_data) : nullptr;
    }
    // A click on an element of a screen, as the screen's layer delivers it.
    void tap(const char* layer, const char* name, const char* kind) {
        qn_view* v = qn_layout_find_view(a->layout, name, kind);
        ASSERT_NE(v, nullptr) << name;
        ASSERT_NE(v->on_touch, nullptr) << name;
        wmt_event e{};
        e.type = WMT_EV_GESTURE_CLICK;
        ::testing::internal::CaptureStdout();
        v->on_touch(qn_activity_find_view(a, layer), v, &e);
        ::testing::internal::GetCapturedStdout();
    }
    void tab(const char* name) { tap("vg_tidal_search_label_orlo", name, QN_LAYOUT_KIND_VIEWGROUP); }
    void press(int32_t index) {
        qn_keyboard* kb = qn_keyboard_find(a);
        ASSERT_NE(kb, nullptr);
        ASSERT_GE(index, 0);
        const wmt_rect r = qn_kbd::key_rect(kb->widget->page, index);
        ::testing::internal::CaptureStdout();
        for (int32_t type : {WMT_EV_ACTION_DOWN, WMT_EV_ACTION_UP, WMT_EV_GESTURE_CLICK}) {
            wmt_event e{};
            e.type = type;
            e.x = r.x + r.w / 2;
            e.y = r.y + r.h / 2;
            qn_activity_on_touch(kb->view, &e);
        }
        ::testing::internal::GetCapturedStdout();
    }
    // Multi-tap: a character is its key tapped once more than its place on the key; a pause
    // on the fake clock between characters starts a new one.
    void type(const std::u16string& text) {
        for (char16_t ch : text) {
            const int32_t page = qn_keyboard_find(a) ? qn_keyboard_find(a)->widget->page : 0;
            int32_t found = -1, taps = 0;
            for (int32_t i = 0; i < qn_kbd::key_count(page) && found < 0; ++i) {
                const char16_t* chars = qn_kbd::key_chars(page, qn_kbd::key_code(page, i));
                const std::u16string_view on_key(chars ? chars : u"");
                if (on_key.find(ch) != on_key.npos) {
                    found = i;
                    taps = int32_t(on_key.find(ch)) + 1;
                }
            }
            ASSERT_GE(found, 0) << char(ch);
            dev().tick += 5000;
            for (int32_t t = 0; t < taps; ++t) press(found);
        }
    }
    void done() {
        const int32_t page = qn_keyboard_find(a) ? qn_keyboard_find(a)->widget->page : 0;
        for (int32_t i = 0; i < qn_kbd::key_count(page); ++i)
            if (qn_kbd::key_code(page, i) == qn_kbd::kCodeDone) return press(i);
        FAIL() << "no done key";
    }
    qn_listview* top() {
        qn_listview* lv = nullptr;
        qn_activity_current_listview(a, &lv);
        return lv;
    }
    int32_t bars() {
        int32_t n = 0;
        qn_topbar_walk_live(a, [&](qn_live_view& live) {
            n += std::string(live.view->name) == "vg_tidal_search_label_orlo" ? 1 : 0;
            return false;
        });
        return n;
    }
    // True when the tab's text shows its focus colour, and no other tab's does.
    bool marked(const char* text_view) {
        bool ok = true;
        for (const char* tv : {"tidal_search_label_tv_tracks", "tidal_search_label_tv_album",
                               "tidal_search_label_tv_artist", "tidal_search_label_tv_playlist"}) {
            auto* t = reinterpret_cast<qn_textview*>(qn_layout_find_view(a->layout, tv, QN_LAYOUT_KIND_TEXTVIEW));
            if (!t) return false;
            const bool focus = std::string(tv) == text_view;
            ok = ok && t->color == qn_search::text_colour(a, tv, focus);
        }
        return ok;
    }
    // Runs the list refreshes the workers posted, as the GUI thread's message loop does.
    void refresh_lists() {
        qn_gui_msg m{};
        while (qn_gui_queue() && qn_messager_read(qn_gui_queue(), &m, sizeof m) == 0 && m.code) {
            if (m.code == QN_MSG_GUI_CALL && m.first)
                reinterpret_cast<void (*)(intptr_t)>(m.first)(m.second);
            else if (m.code == QN_MSG_LIST_REFRESH)
                qn_gui_msg_list_refresh(a, &m);
            qn_gui_msg_release(&m);
        }
    }
    bool ready(qn_listview* lv) {
        return lv && wait_for([&] { return qn_list_is_ready(lv->root) != 0; });
    }

    qn_module_label* module_bar_ = nullptr;
};

TEST_F(SearchScreens, TidalSearchFromTheKeyboardTheTabsAndTheHistory) {
    qn_tidal_search* search = open_search("tidal_record");
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(list("vg_listview_tidal_record"), nullptr) << "no history yet: no rows to list";
    EXPECT_EQ(open_search("tidal_record"), search) << "a second open answers the shown view";
    tap("vg_tidal_search_orlo", "tidal_search_tv_search", QN_LAYOUT_KIND_TEXTVIEW);
    ASSERT_NE(qn_keyboard_find(a), nullptr);
    type(u"abc");
    EXPECT_EQ(std::u16string(search->text), u"abc");
    EXPECT_TRUE(shot("search_typing"));
    done();
    EXPECT_EQ(qn_keyboard_find(a), nullptr);
    qn_listview* tracks = list("vg_listview_tidal_item");
    ASSERT_NE(tracks, nullptr);
    EXPECT_EQ(narrow(tracks->key), "tidal_search_tracks\\abc");
    ASSERT_TRUE(loaded(tracks, 2));
    EXPECT_EQ(names(tracks), (std::vector<std::string>{"Track 1", "Track 2"}));
    EXPECT_EQ(history(u"tidal_record"), std::vector<std::u16string>{u"abc"});
    EXPECT_TRUE(marked("tidal_search_label_tv_tracks"));
    EXPECT_TRUE(shot("search_tidal_tracks"));

    tab("tidal_search_label_vg_album");
    qn_listview* albums = top();
    ASSERT_NE(albums, nullptr);
    EXPECT_EQ(narrow(albums->key), "tidal_search_albums\\abc");
    EXPECT_TRUE(marked("tidal_search_label_tv_album"));
    ASSERT_TRUE(loaded(albums, 3));
    // The tab of the list on top does nothing; three switches leave one bar.
    tab("tidal_search_label_vg_album");
    EXPECT_EQ(top(), albums);
    tab("tidal_search_label_vg_artist");
    tab("tidal_search_label_vg_playlist");
    EXPECT_EQ(narrow(top()->key), "tidal_search_playlist\\abc");
    EXPECT_TRUE(marked("tidal_search_label_tv_playlist"));
    EXPECT_EQ(bars(), 1);

    // A history row searches its text again: the tracks tab and its list come back.
    qn_listview* h = list("vg_listview_tidal_record");
    ASSERT_NE(h, nullptr);
    tap_row(h, 0);
    EXPECT_EQ(narrow(top()->key), "tidal_search_tracks\\abc");
    int32_t result_lists = 0;
    for (qn_listview_entry* e = g_head.next; e != &g_head; e = e->next)
        result_lists += std::string(e->listview->name) == "vg_listview_tidal_item" ? 1 : 0;
    EXPECT_EQ(result_lists, 1) << "the new results replace the shown ones";
    EXPECT_TRUE(marked("tidal_search_label_tv_tracks"));
    EXPECT_EQ(bars(), 1);

    // The search icon with a text nothing answers: the list says so in its first row.
    search = static_cast<qn_tidal_search*>(
        qn_layout_find_view(a->layout, "vg_tidal_search_orlo", QN_LAYOUT_KIND_VIEWGROUP)->user_data);
    std::char_traits<char16_t>::copy(search->text, u"zzz", 4);
    qn_textview* field = qn_search::text_view(a, "tidal_search_tv_search");
    field->set_text(field, search->text);
    qn_view_invalidate(qn_activity_find_view(a, "vg_tidal_search_orlo"), &field->base);
    tap("vg_tidal_search_orlo", "tidal_search_iv_search", QN_LAYOUT_KIND_IMAGEVIEW);
    qn_listview* empty = top();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(narrow(empty->key), "tidal_search_tracks\\zzz");
    // The list thread finds nothing; the GUI thread's refresh leaves the list without rows, and
    // its first row shows the search's "no_result" text.
    ASSERT_TRUE(wait_for([&] {
        refresh_lists();
        return qn_list_is_ready(empty->root) && empty->touch->row_count <= 0;
    })) << empty->touch->row_count;
    const char* file = nullptr;
    const char* key = nullptr;
    ASSERT_EQ(qn_listview_empty_text_key(empty, &file, &key), 1);
    EXPECT_EQ(std::string(file) + ":" + key, "search.ini:no_result");
    EXPECT_EQ(history(u"tidal_record"), (std::vector<std::u16string>{u"zzz", u"abc"}));
    EXPECT_TRUE(shot("search_no_result"));

    // Cancel takes the view and its history away.
    tap("vg_tidal_search_orlo", "tidal_search_iv_cancel", QN_LAYOUT_KIND_IMAGEVIEW);
    EXPECT_EQ(qn_activity_find_view(a, "vg_tidal_search_orlo"), nullptr);
    EXPECT_EQ(list("vg_listview_tidal_record"), nullptr);
}

TEST_F(SearchScreens, QobuzSearchKeepsItsOwnHistoryAndRemovesARow) {
    qn_tidal_search* search = open_search("qobuz_record");
    ASSERT_NE(search, nullptr);
    tap("vg_tidal_search_orlo", "tidal_search_tv_search", QN_LAYOUT_KIND_TEXTVIEW);
    type(u"abc");
    done();
    qn_listview* tracks = list("vg_listview_qobuz_item");
    ASSERT_NE(tracks, nullptr);
    EXPECT_EQ(narrow(tracks->key), "qobuz_search_tracks\\abc");
    ASSERT_TRUE(loaded(tracks, 2));
    EXPECT_EQ(std::string(qn_tidal_search_service()), "qobuz");
    EXPECT_EQ(history(u"qobuz_record"), std::vector<std::u16string>{u"abc"});
    EXPECT_TRUE(history(u"tidal_record").empty());

    // The album tab of a Qobuz bar asks for the Qobuz kind.
    tab("tidal_search_label_vg_album");
    EXPECT_EQ(narrow(top()->key), "qobuz_search_albums\\abc");

    // A tap in the history row's menu zone takes the text out of the file and the list.
    qn_listview* rows = list("vg_listview_tidal_record");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(narrow(rows->key), "qobuz_record");
    wmt_event e{};
    e.type = WMT_EV_ACTION_DOWN;
    e.x = 350;
    e.y = rows->row_height / 2;
    ::testing::internal::CaptureStdout();
    rows->root->gestures.down(rows->root, rows->view, &e);
    e.type = WMT_EV_GESTURE_CLICK;
    qn_listview_rows_on_touch(rows->view, rows->touch->inner, &e);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(history(u"qobuz_record").empty());
    EXPECT_EQ(list("vg_listview_tidal_record"), nullptr) << "an empty history lists nothing";
}

TEST_F(SearchScreens, PlayInformationOfBothServices) {
    qn_media_record track{};
    track.id = 1;
    qn_context_set(QN_CONTEXT_MENU_RECORD, &track);
    qn_tidal_play_info_open(a, "tidal_play_info");
    qn_listview* info = list("vg_listview_tidal_play_info");
    ASSERT_TRUE(ready(info));
    ASSERT_TRUE(loaded(info, 5));
    // Roles are headings (0), names entries (1): drawn left with a divider, and right.
    std::vector<std::pair<int32_t, std::string>> lines;
    for (int32_t i = 0; i < 5; ++i) {
        const auto* line = static_cast<const qn_info_line*>(qn_list_get(info->page_list, i));
        lines.emplace_back(line->kind, narrow(line->text));
    }
    EXPECT_EQ(lines, (std::vector<std::pair<int32_t, std::string>>{
                         {0, "Composer"}, {1, "Ann"}, {1, "Bo"}, {0, "Producer"}, {1, "Cy"}}));
    std::vector<uint32_t> pixels(360 * 480, 0);
    qn_canvas canvas{};
    canvas.pixels = pixels.data();
    canvas.width = canvas.stride = 360;
    canvas.height = 480;
    const qn_row_template* title = qn_search::row_template(info, "listview_tidal_play_info_tv_title");
    ASSERT_NE(title, nullptr);
    auto* tv = reinterpret_cast<qn_textview*>(title->view);
    for (const auto& [row, type] : {std::pair{0, 0x85u}, {1, 0x89u}, {3, 0x85u}}) {
        qn_play_info_draw_row(info, info->view, &canvas, row);
        EXPECT_EQ(tv->type, type) << row;
    }
    EXPECT_TRUE(shot("play_info_tidal"));

    // Until the lines are there the rows show the loading frames, a step each 200 ms.
    qn_list_set_ready(info->root, 0);
    info->spinner_frame = 0;
    info->spinner_tick = dev().tick;
    const struct {
        uint32_t advance;
        int32_t frame;
    } steps[] = {{100, 0}, {100, 0}, {1, 1}, {201, 2}, {200, 2}};
    for (const auto& s : steps) {
        dev().tick += s.advance;
        qn_play_info_draw_row(info, info->view, &canvas, 0);
        EXPECT_EQ(info->spinner_frame, s.frame) << s.advance;
    }
    for (int i = 0; i < 6; ++i) {
        dev().tick += 201;
        qn_play_info_draw_row(info, info->view, &canvas, 0);
    }
    EXPECT_EQ(info->spinner_frame, 0) << "after the eighth frame the first";
    qn_list_set_ready(info->root, 1);

    // A Qobuz track's album facts, as its search row stored them: description, performers, date.
    open_search("qobuz_record");
    tap("vg_tidal_search_orlo", "tidal_search_tv_search", QN_LAYOUT_KIND_TEXTVIEW);
    type(u"abc");
    done();
    ASSERT_TRUE(loaded(list("vg_listview_qobuz_item"), 2));
    qn_tidal_play_info_open(a, "qobuz_play_info");
    info = list("vg_listview_tidal_play_info");
    ASSERT_TRUE(ready(info));
    ASSERT_TRUE(loaded(info, 6));
    std::vector<std::pair<int32_t, std::string>> qobuz;
    for (int32_t i = 0; i < 6; ++i) {
        const auto* line = static_cast<const qn_info_line*>(qn_list_get(info->page_list, i));
        qobuz.emplace_back(line->kind, narrow(line->text));
    }
    EXPECT_EQ(qobuz[0], (std::pair<int32_t, std::string>{2, "Description : "}));
    EXPECT_EQ(qobuz[1], (std::pair<int32_t, std::string>{3, "About"}));
    EXPECT_EQ(qobuz[2], (std::pair<int32_t, std::string>{2, "Performers : "}));
    EXPECT_EQ(qobuz[4], (std::pair<int32_t, std::string>{2, "Released_at : "}));
    EXPECT_EQ(qobuz[5].first, 3);
    EXPECT_EQ(qobuz[5].second.substr(0, 5), "2017/");
}

TEST_F(SearchScreens, TrackViewDurations) {
    const struct {
        int32_t begin, end;
        const char* shown;
    } rows[] = {{0, 3599000, "59:59"}, {1000, 3601000, "01:00:00"}, {5000, 5000, "Unknown"}};
    for (const auto& r : rows) {
        qn_media_record track{};
        std::char_traits<char16_t>::copy(track.name, u"Track 1", 8);
        std::char_traits<char16_t>::copy(track.artist, u"Ann", 4);
        std::char_traits<char16_t>::copy(track.album, u"Album 31", 9);
        track.begin_time = r.begin;
        track.end_time = r.end;
        ::testing::internal::CaptureStdout();
        qn_tidal_track_info* view = qn_tidal_track_info_create(a, "orlo_tidal_track_info", &track);
        ::testing::internal::GetCapturedStdout();
        ASSERT_NE(view, nullptr);
        auto* tv = reinterpret_cast<qn_textview*>(
            qn_layout_find_view(a->layout, "lv_info_tv_duration_value", QN_LAYOUT_KIND_TEXTVIEW));
        ASSERT_NE(tv, nullptr);
        EXPECT_EQ(narrow(tv->get_text(tv)), r.shown);
        if (r.begin == 0) {
            EXPECT_TRUE(shot("track_info_view"));
        }
        ::testing::internal::CaptureStdout();
        qn_activity_close_view(a, "lv_vg_tidal_track_info_orlo");
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(qn_activity_find_view(a, "lv_vg_tidal_track_info_orlo"), nullptr);
    }
}

}  // namespace
