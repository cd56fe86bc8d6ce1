// The on-screen keyboard: multi-tap sequences on every page, cursor moves, delete and clear,
// password masking on the tick, the length limit, the disabled page keys, binding and
// destruction, the touch handler, and reference pictures of the four pages drawn from the
// built-in key pictures. The editing steps run on targets made here (a text view, a cursor
// image, a layer and a fake font of 8 pixels a character), since no activity runs in a test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "quarn/guiservices/guiservices.h"
#include "quarn/widgets/keyboard_private.h"
#include "widget_fixture.h"

namespace {

using namespace widget_test;

enum : int32_t { kDelete = 4, kDone = 14, kLeft = 15, kRight = 16 };

// A data tree whose themes are the committed ones, so the keyboard loads its real pictures.
class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* src = std::getenv("QN_SOURCE_DIR");
        std::filesystem::create_symlink(
            std::filesystem::path(src ? src : ".") / "data/res/MIREL/quarn",
            tree.root() / "res/MIREL/quarn");
        register_classes();
        qn_keyboardview_register();
        sys_data_init();
        sys_data_record()->words[7] = 0;  // theme 1: keys 42 high
        qn_timer_clear();
    }
    void TearDown() override {
        qn_timer_clear();
        sys_data_deinit();
    }

    data_tree tree;
    fake_clock clock;
};

// A keyboard bound to a text view with a cursor image, plus the targets its steps work on.
class Bound : public KeyboardTest {
protected:
    void SetUp() override {
        KeyboardTest::SetUp();
        text_view = make<qn_textview>("qn_textview", "", 20, 10, 100, 30);
        text_view->set_font_size(text_view, 16, 16);
        cursor = make<qn_imageview>("qn_imageview", "cursor", 20, 13, 2, 24);
        kb = make<qn_keyboardview>("qn_keyboardview", "", 0, 200, 360, 222);
        ASSERT_NE(kb, nullptr);
    }
    void TearDown() override {
        destroy(kb);
        destroy(cursor);
        destroy(text_view);
        KeyboardTest::TearDown();
    }

    void bind(const char* text_view_name, const char16_t* text, int32_t page = 0,
              int32_t flags = 0, int32_t max_length = 0) {
        qn_keyboard_binding b{};
        snprintf(b.text_view, sizeof b.text_view, "%s", text_view_name);
        snprintf(b.view_group, sizeof b.view_group, "vg_entry");
        snprintf(b.cursor, sizeof b.cursor, "cursor");
        b.cursor_position = int32_t(std::u16string(text).size());
        b.write_back = buffer;
        b.page = page;
        b.flags = flags;
        b.max_length = max_length;
        ASSERT_EQ(kb->bind(kb, &b, text), 0);
        snprintf(text_view->base.name, sizeof text_view->base.name, "%s", text_view_name);
    }
    qn_kbd::targets targets() { return {text_view, layer.view, nullptr, cursor, &font.base}; }
    // Clicks key `index` of the current page `after_ms` after the previous key.
    int32_t press(int32_t index, uint32_t after_ms = 100) {
        fake_clock::now += after_ms;
        kb->clicked = index;
        return qn_kbd::key_action(kb, targets());
    }
    void tick() { qn_kbd::tick(kb, targets()); }
    std::u16string text() const { return kb->text; }
    std::u16string shown() const {
        const char16_t* t = text_view->get_text(text_view);
        return t ? t : u"";
    }

    test_layer layer{"vg_entry"};
    fake_font font;
    qn_textview* text_view = nullptr;
    qn_imageview* cursor = nullptr;
    qn_keyboardview* kb = nullptr;
    char16_t buffer[QN_KEYBOARD_TEXT_CHARS] = {};
};

struct tap {
    int32_t key;
    uint32_t after_ms;
};

struct tap_sequence {
    const char* name;
    int32_t page;
    std::vector<tap> taps;
    std::u16string text;
};

const tap_sequence kSequences[] = {
    {"abc three times", 0, {{2, 0}, {2, 300}, {2, 800}}, u"c"},
    {"abc four times wraps", 0, {{2, 0}, {2, 100}, {2, 100}, {2, 100}}, u"a"},
    {"abc after more than 800 ms", 0, {{2, 0}, {2, 801}}, u"aa"},
    {"two keys", 0, {{2, 0}, {3, 100}, {3, 100}}, u"ae"},
    {"punctuation key", 0, {{1, 0}, {1, 100}, {1, 100}, {1, 100}, {1, 100}}, u"/"},
    {"wxyz", 0, {{13, 0}, {13, 100}, {13, 100}, {13, 100}}, u"z"},
    {"space never cycles", 0, {{17, 0}, {17, 100}}, u"  "},
    {"upper case", 1, {{11, 0}, {11, 100}, {12, 100}}, u"QT"},
    {"digit 2 twice", 2, {{2, 0}, {2, 100}}, u"22"},
    {"digits", 2, {{17, 0}, {13, 100}, {7, 100}}, u"095"},
    {"full stop, comma, colon", 2, {{9, 0}, {9, 100}}, u","},
    {"... three times", 2, {{9, 0}, {9, 100}, {9, 100}}, u":"},
    {"digit page space", 2, {{18, 0}, {18, 100}}, u"  "},
    {"brackets", 3, {{2, 0}, {2, 100}, {2, 100}, {2, 100}}, u"]"},
    {"quotes", 3, {{9, 0}, {9, 100}, {9, 100}}, u"`"},
    {"stop and comma", 3, {{17, 0}, {17, 100}}, u","},
    {"symbol space", 3, {{18, 0}, {18, 100}}, u"  "},
};

TEST_F(Bound, MultiTapSequences) {
    for (const tap_sequence& s : kSequences) {
        SCOPED_TRACE(s.name);
        bind("tv_name", u"", s.page);
        kb->last_code = -1;
        for (const tap& t : s.taps) EXPECT_EQ(press(t.key, t.after_ms), 1);
        EXPECT_EQ(text(), s.text);
        EXPECT_EQ(kb->cursor, int32_t(s.text.size()));
        EXPECT_EQ(shown(), s.text);
    }
}

TEST_F(Bound, ARepeatNeedsACharacterBeforeTheCursor) {
    bind("tv_name", u"");
    press(2);
    press(kDelete);
    press(2);  // within 800 ms, but the a is gone: a new a
    EXPECT_EQ(text(), u"a");
    press(kLeft);
    press(2);  // the cursor stands at 0: another new a, not a replacement
    EXPECT_EQ(text(), u"aa");
    EXPECT_EQ(kb->cursor, 1);
}

TEST_F(Bound, CursorMovesDeleteAndInsertInside) {
    bind("tv_name", u"hello");
    EXPECT_EQ(kb->cursor, 5);
    press(kLeft);
    press(kLeft);
    press(2, 900);
    EXPECT_EQ(text(), u"helalo");
    EXPECT_EQ(kb->cursor, 4);
    press(kDelete);
    press(kDelete);
    EXPECT_EQ(text(), u"helo");
    EXPECT_EQ(kb->cursor, 2);
    for (int i = 0; i < 5; ++i) press(kLeft);
    EXPECT_EQ(kb->cursor, 0);
    EXPECT_EQ(press(kDelete), 1);  // nothing before the cursor
    EXPECT_EQ(text(), u"helo");
    for (int i = 0; i < 9; ++i) press(kRight);
    EXPECT_EQ(kb->cursor, 4);
    EXPECT_EQ(press(kDone), 0);
    EXPECT_EQ(text(), u"helo");
    // The cursor image stands after the fourth character (8 pixels each).
    EXPECT_EQ(cursor->base.rect.x, 20 + 0);  // placement runs in the touch handler
    qn_kbd::place_cursor(kb, targets(), true);
    EXPECT_EQ(cursor->base.rect.x, 20 + 32);
    EXPECT_EQ(cursor->base.hidden, 0);
}

TEST_F(Bound, AWideTextKeepsTheCursorVisible) {
    bind("tv_name", u"");
    // The field (100 pixels) holds 12 characters of 8 pixels.
    for (int i = 0; i < 15; ++i) press(2, 900);
    ASSERT_EQ(text().size(), 15u);
    EXPECT_EQ(kb->window_start, 3);
    EXPECT_EQ(shown(), text().substr(3));
    qn_kbd::place_cursor(kb, targets(), true);
    EXPECT_EQ(cursor->base.rect.x, 20 + 96);
    // Moving left inside the window moves only the cursor; past its start, the field scrolls.
    for (int i = 0; i < 11; ++i) press(kLeft);
    EXPECT_EQ(kb->cursor, 4);
    EXPECT_EQ(kb->window_start, 3);
    EXPECT_EQ(shown(), text().substr(3));
    press(kLeft);  // onto the window's start: the window steps back to keep a character before
    EXPECT_EQ(kb->cursor, 3);
    EXPECT_EQ(kb->window_start, 2);
    EXPECT_EQ(shown(), text().substr(2, 12));
    qn_kbd::place_cursor(kb, targets(), false);
    EXPECT_EQ(cursor->base.rect.x, 20 + 8);
}

TEST_F(Bound, PasswordFieldsMaskOnTheTick) {
    bind("wifi_tv_password", u"");
    press(2);
    press(3);
    EXPECT_EQ(text(), u"ad");
    EXPECT_EQ(shown(), u"*d");  // the character just typed stays readable
    EXPECT_EQ(kb->mask_pending, 1);
    const int32_t hidden = cursor->base.hidden;
    tick();
    EXPECT_EQ(shown(), u"**");
    EXPECT_EQ(kb->mask_pending, 0);
    EXPECT_NE(cursor->base.hidden, hidden);  // the cursor blinks
    tick();
    EXPECT_EQ(cursor->base.hidden, hidden);

    kb->show_password = 1;
    kb->mask_pending = 1;
    tick();
    EXPECT_EQ(shown(), u"ad");
    press(2, 900);
    EXPECT_EQ(shown(), u"ada");
    EXPECT_EQ(kb->mask_pending, 0);  // nothing to mask while shown plainly
}

TEST_F(Bound, PlainFieldsAreNeverMasked) {
    bind("tv_name", u"");
    press(2);
    press(3);
    tick();
    EXPECT_EQ(shown(), u"ad");
}

TEST_F(Bound, TheLengthLimitRefusesAndPosts) {
    ASSERT_NE(qn_gui_queue_create(), nullptr);
    std::u16string long_text(258, u'x');
    bind("tv_name", long_text.c_str());
    EXPECT_EQ(press(2), 1);
    EXPECT_EQ(text().size(), 259u);
    EXPECT_EQ(press(2), 1);  // cycling at the limit still works
    EXPECT_EQ(text().back(), u'b');
    EXPECT_EQ(press(3), 1);  // a new character does not
    EXPECT_EQ(text().size(), 259u);
    EXPECT_EQ(text().back(), u'b');
    qn_gui_msg msg{};
    ASSERT_EQ(qn_messager_read(qn_gui_queue(), &msg, sizeof msg), 0);
    EXPECT_EQ(msg.code, QN_MSG_MAX_COUNT);
    EXPECT_EQ(qn_messager_read(qn_gui_queue(), &msg, sizeof msg), -1);
    qn_gui_queue_destroy();
}

TEST_F(Bound, AFieldsOwnMaximumLengthRefusesTheSameWay) {
    ASSERT_NE(qn_gui_queue_create(), nullptr);
    bind("tv_name", u"ab", 0, 0, 3);
    EXPECT_EQ(press(3), 1);
    EXPECT_EQ(text(), u"abd");
    EXPECT_EQ(press(2), 1);  // refused: the field is full, and the screen's buffer too
    EXPECT_EQ(text(), u"abd");
    qn_gui_msg msg{};
    ASSERT_EQ(qn_messager_read(qn_gui_queue(), &msg, sizeof msg), 0);
    EXPECT_EQ(msg.code, QN_MSG_MAX_COUNT);
    EXPECT_EQ(press(kDelete), 1);  // room again after a delete
    EXPECT_EQ(press(2, 1000), 1);
    EXPECT_EQ(text(), u"aba");
    qn_gui_queue_destroy();
}

TEST_F(Bound, PageKeysAndTheirLocks) {
    struct {
        int32_t page;
        int32_t flags;
        int32_t key;
        int32_t after;
    } const cases[] = {
        {0, 0, 0, 2},    {0, 0, 5, 0},     {0, 0, 9, 1},    {0, 0, 10, 3},   {1, 0, 5, 1},
        {1, 0, 9, 0},    {2, 0, 5, 0},     {2, 0, 10, 3},   {3, 0, 5, 0},    {3, 0, 0, 2},
        {2, 0x11, 5, 2}, {2, 0x11, 10, 2}, {2, 0x1, 10, 3}, {2, 0x10, 5, 0},
    };
    for (const auto& c : cases) {
        bind("tv_name", u"ab", c.page, c.flags);
        EXPECT_EQ(press(c.key), 1);
        EXPECT_EQ(kb->page, c.after) << c.page << " " << c.flags << " " << c.key;
        EXPECT_EQ(text(), u"ab");
    }
}

TEST_F(Bound, BindingNamesCopiesAndStartsTheTimer) {
    kb->cursor = 0;
    qn_keyboard_binding b{};
    snprintf(b.text_view, sizeof b.text_view, "dns_set_tv_val");
    b.cursor_position = 40;  // beyond the text: kept at its end
    b.page = 2;
    b.flags = 0x11;
    ASSERT_EQ(qn_keyboardview_bind(kb, &b, u"1.2"), 0);
    EXPECT_STREQ(kb->base.name, "dns_set_keyboard");
    EXPECT_STREQ(kb->panel->base.name, "dns_set_keyboard_iv");
    EXPECT_EQ(kb->cursor, 3);
    EXPECT_EQ(kb->page, 2);
    EXPECT_EQ(kb->flags, 0x11);
    EXPECT_EQ(text(), u"1.2");
    EXPECT_EQ(qn_timer_exists(QN_KEYBOARD_TIMER), 1);
    EXPECT_EQ(qn_keyboardview_bind(kb, nullptr, u""), -1);
    qn_keyboardview_set_spare(kb, 5, 6);
    EXPECT_EQ(kb->spare1, 5);
    EXPECT_EQ(kb->spare2, 6);
}

// Through the touch handler, without a running activity: the bound text view cannot be found.
TEST_F(Bound, TouchHandlerWithoutTheField) {
    bind("tv_name", u"abc");
    wmt_event e{};
    e.type = WMT_EV_ACTION_DOWN;
    e.x = 4 + 0;     // key 0's left edge is at 3: the touch lies one pixel inside
    e.y = 200 + 10;  // the keyboard lies at y 200
    EXPECT_EQ(kb->base.on_touch(layer.view, &kb->base, &e), 1);
    EXPECT_EQ(kb->clicked, 0);
    EXPECT_EQ(kb->pressed, 0);
    e.type = WMT_EV_ACTION_UP;
    EXPECT_EQ(kb->base.on_touch(layer.view, &kb->base, &e), 1);
    EXPECT_EQ(kb->pressed, -1);
    EXPECT_EQ(kb->clicked, 0);

    e.type = WMT_EV_GESTURE_CLICK;
    EXPECT_EQ(kb->base.on_touch(layer.view, &kb->base, &e), -1);
    EXPECT_EQ(kb->page, 0);  // nothing changed
    EXPECT_EQ(std::u16string(buffer), u"abc");

    e.type = WMT_EV_GESTURE_LONG_PRESS;
    EXPECT_EQ(kb->base.on_touch(layer.view, &kb->base, &e), -1);  // not the delete key
    EXPECT_EQ(text(), u"abc");
    kb->clicked = kDelete;
    EXPECT_EQ(kb->base.on_touch(layer.view, &kb->base, &e), 1);
    EXPECT_EQ(text(), u"");
    EXPECT_EQ(kb->cursor, 0);
    EXPECT_EQ(std::u16string(buffer), u"");

    e.type = WMT_EV_GESTURE_DRAG;
    EXPECT_EQ(kb->base.on_touch(layer.view, &kb->base, &e), 0);
    e.type = WMT_EV_ACTION_DOWN;
    e.x = 200;
    e.y = 200 + 300;  // below every key
    kb->base.on_touch(layer.view, &kb->base, &e);
    EXPECT_EQ(kb->clicked, -1);
    e.type = WMT_EV_GESTURE_CLICK;
    EXPECT_EQ(kb->base.on_touch(layer.view, &kb->base, &e), -1);
}

TEST_F(Bound, LongPressOnDeleteClearsTheField) {
    bind("tv_name", u"hello");
    qn_kbd::targets t = targets();
    EXPECT_EQ(qn_kbd::clear_all(kb, &t), 1);
    EXPECT_EQ(shown(), u"");
    EXPECT_EQ(kb->cursor, 0);
    EXPECT_EQ(kb->window_start, 0);
    EXPECT_EQ(cursor->base.rect.x, 20);
    EXPECT_EQ(cursor->base.hidden, 0);
}

TEST_F(KeyboardTest, ConstructionLoadsTheKeysAndDestructionReleasesAll) {
    auto* kb = make<qn_keyboardview>("qn_keyboardview");
    ASSERT_NE(kb, nullptr);
    for (qn_bitmap* image : kb->images) ASSERT_NE(image, nullptr);
    EXPECT_EQ(kb->images[0]->width, 360);
    EXPECT_EQ(kb->images[0]->height, 222);
    EXPECT_EQ(kb->images[qn_kbd::kCodeDone]->height, 69);
    EXPECT_EQ(kb->images[qn_kbd::kCodeSpaceWide]->width, 138);
    EXPECT_EQ(kb->base.background, kb->images[0]);
    EXPECT_EQ(qn_view_get_user_data(&kb->base), kb);
    ASSERT_EQ(qn_viewgroup_get_child(&kb->base, 0), &kb->panel->base);
    EXPECT_EQ(kb->panel->base.rect.w, 360);
    EXPECT_EQ(kb->last_code, -1);
    EXPECT_EQ(kb->pressed, -1);
    EXPECT_EQ(qn_keyboardview_unregister(), -5);  // one lives
    qn_timer_set(QN_KEYBOARD_TIMER, 800, nullptr, nullptr);
    destroy(kb);
    EXPECT_EQ(qn_timer_exists(QN_KEYBOARD_TIMER), 0);
    EXPECT_EQ(qn_keyboardview_unregister(), 0);
}

TEST_F(KeyboardTest, AMissingPictureEndsTheLoading) {
    // A data root of its own for the moment, with theme 1's pictures but symbol3.png.
    char pattern[] = "/tmp/qn_keyboard_XXXXXX";
    const std::filesystem::path own = mkdtemp(pattern);
    const std::filesystem::path src = std::filesystem::path(std::getenv("QN_SOURCE_DIR")) /
                                      "data/res/MIREL/quarn/theme1/keyboard";
    const std::filesystem::path dst = own / "res/MIREL/quarn/theme1/keyboard";
    std::filesystem::create_directories(dst.parent_path());
    std::filesystem::copy(src, dst, std::filesystem::copy_options::recursive);
    std::filesystem::remove(dst / "symbol3.png");  // theme image 85, key code 44
    setenv("QN_DATA_ROOT", own.c_str(), 1);
    auto* kb = make<qn_keyboardview>("qn_keyboardview");
    setenv("QN_DATA_ROOT", tree.root().c_str(), 1);
    for (int32_t i = 0; i < 44; ++i) EXPECT_NE(kb->images[i], nullptr) << i;
    for (int32_t i = 44; i < QN_KEYBOARD_IMAGES; ++i) EXPECT_EQ(kb->images[i], nullptr) << i;
    destroy(kb);
    std::filesystem::remove_all(own);
}

// The committed text sources staged into the tree as the player reads them (UTF-16 with a
// byte-order mark).
void stage_texts(const std::filesystem::path& root, const char* language) {
    const std::filesystem::path src =
        std::filesystem::path(std::getenv("QN_SOURCE_DIR")) / "data/res/MIREL/str" / language;
    const std::filesystem::path dst = root / "res/MIREL/str" / language;
    std::filesystem::create_directories(dst);
    for (const char* name : {"wifi.ini", "vsef.ini", "m3u.ini"}) {
        std::ifstream in(src / (std::string(name) + ".txt"), std::ios::binary);
        const std::string utf8((std::istreambuf_iterator<char>(in)), {});
        std::u16string wide(utf8.size() + 2, u'\0');
        const int32_t n = qn_utf8_to_utf16(utf8.c_str(), wide.data(), int32_t(wide.size()));
        wide.resize(size_t(std::max(n, 0)));
        while (!wide.empty() && wide.back() == 0) wide.pop_back();
        wide.insert(wide.begin(), u'\uFEFF');
        std::ofstream out(dst / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(wide.data()), std::streamsize(wide.size() * 2));
    }
}

TEST_F(KeyboardTest, PlaceholdersByTextViewName) {
    stage_texts(tree.root(), "english");
    stage_texts(tree.root(), "simplified_chinese");
    struct {
        int32_t language;
        const char* text_view;
        std::u16string text;  // empty: none
    } const cases[] = {
        {2, "manual_ssid_tv_password", u"Enter password"},
        {2, "manual_ssid_tv_user", u"Enter network name"},  // "ssid" is tested before "user"
        {2, "tidal_login_tv_user", u"Enter user name"},
        {2, "vsef_input_tv", u"Enter a name"},
        {2, "playlist_name_tv", u"Enter playlist name"},
        {2, "dns_set_tv_val", u""},
        {0, "wifi_tv_password", u"请输入密码"},
        {0, "playlist_name_tv", u"请输入歌单名称"},
    };
    for (const auto& c : cases) {
        sys_data_record()->words[2] = c.language;
        char16_t text[QN_KEYBOARD_TEXT_CHARS] = {};
        EXPECT_EQ(qn_kbd::placeholder_of(c.text_view, text), !c.text.empty()) << c.text_view;
        EXPECT_EQ(std::u16string(text), c.text) << c.text_view;
    }
}

// Reference pictures: a page of the keyboard as the activity draws it.
void draw_page(qn_keyboardview* kb, const std::string& name) {
    canvas_buffer c(kb->images[0]->width, kb->images[0]->height, 0xFF00FF);
    draw_tree(&kb->base, &c.canvas);
    EXPECT_TRUE(c.matches(name));
}

TEST_F(KeyboardTest, ReferencePages) {
    auto* kb = make<qn_keyboardview>("qn_keyboardview", "kb", 0, 0, 360, 222);
    kb->page = 0;
    kb->pressed = 7;  // jkl under the finger
    draw_page(kb, "widgets_keyboard_lower");
    kb->pressed = -1;
    kb->page = 1;
    draw_page(kb, "widgets_keyboard_upper");
    kb->page = 2;
    kb->flags = 0x11;  // digits only: the letters and symbols keys darkened
    kb->pressed = 5;
    draw_page(kb, "widgets_keyboard_digits_locked");
    kb->flags = 0;
    kb->pressed = -1;
    kb->page = 3;
    draw_page(kb, "widgets_keyboard_symbols");

    // The whole-view draw gives the same picture as the drawing by parts.
    canvas_buffer whole(360, 222, 0xFF00FF);
    kb->base.on_draw(nullptr, &kb->base, &whole.canvas);
    kb->panel->base.on_draw(nullptr, &kb->panel->base, &whole.canvas);
    canvas_buffer parts(360, 222, 0xFF00FF);
    draw_tree(&kb->base, &parts.canvas);
    EXPECT_EQ(whole.pixels, parts.pixels);
    destroy(kb);
}

TEST_F(KeyboardTest, ReferenceLightTheme) {
    sys_data_record()->words[7] = 3;  // theme 4: a light look with the tighter grid
    auto* kb = make<qn_keyboardview>("qn_keyboardview", "kb", 0, 0, 360, 180);
    ASSERT_NE(kb->images[0], nullptr);
    EXPECT_EQ(kb->images[0]->height, 180);
    kb->pressed = 14;  // done
    draw_page(kb, "widgets_keyboard_light_lower");
    destroy(kb);
}

}  // namespace
