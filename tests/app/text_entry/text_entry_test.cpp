// The keyboard element, the five entry screens and the login, logout and connecting dialogs on
// a running test activity with the staged layouts, dialogs and texts. The accounts, the request
// thread's status words, the player and the Wi-Fi list are fakes; keys are tapped through the
// keyboard's layer as the touch road delivers them.
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/keys/keys.h"
#include "app/text_entry/text_entry.h"
#include "app/text_entry/text_entry_private.h"
#include "online/msg/msg.h"
#include "quarn/guiservices/pending_ops.h"
#include "quarn/system/timer.h"
#include "quarn/widgets/keyboard_private.h"
#include "quarn/widgets/ui_frame.h"
#include "tests/app/message_fixture.h"

namespace {

using namespace message_test;

// Taps keys and elements through their touch handlers, then checks the resulting texts, dialogs
// and calls to the faked services. SetUp resets `g`, which `kFakes` reads from and records into; a
// test plays the answering request thread by writing `g.status`. press() sends down, up and click
// to the keyboard's layer, type() and enter() build on it, and tap() calls an element's own
// handler. Answers that arrive later are awaited by gui_until(), which ticks the timers, or by
// times_out_in(), which only watches a dialog's time-out under its lock.
struct accounts {
    std::string user[2] = {"tfan", "qfan"};  // tidal, qobuz
    // The Qobuz password has seven characters, which the login test expects to see as seven stars;
    // Tidal starts without one.
    std::string password[2] = {"", "secret1"};
    std::vector<std::string> saved;
    std::vector<int32_t> posts;
    // Indexed by the message code itself. In these tests 1 is a request under way, 0 a success and
    // -2 a failure.
    int32_t status[QN_HTTP_MSG_CODES] = {};
    std::u16string list_key;
    int32_t stops = 0;
    int32_t refreshes = 0;
    std::vector<std::string> connected;
};
// Global because the service table holds plain functions: its lambdas capture nothing and can
// reach only static state.
accounts g;

// Any name other than "qobuz" selects slot 0, Tidal's.
int which(const char* service) { return std::string(service) == "qobuz" ? 1 : 0; }

const qn_text_entry_services kFakes = {
    .read_login = [](const char* service, char* user, char* password) {
        // The bound of 260 bytes includes the terminator, so the caller's two buffers must each
        // hold that many.
        std::snprintf(user, 260, "%s", g.user[which(service)].c_str());
        std::snprintf(password, 260, "%s", g.password[which(service)].c_str());
    },
    .set_login = [](const char* service, const char* user, const char* password) {
        g.saved.push_back(std::string(service) + " " + user + " " + password);
    },
    .player_list_key = [](char16_t* key) {
        // One unit more than the length copies the terminator too; with an empty key that is all
        // that is written.
        std::char_traits<char16_t>::copy(key, g.list_key.c_str(), g.list_key.size() + 1);
    },
    .player_stop_and_clear = [] { ++g.stops; },
    .wifi_list_refresh = [](qn_activity*) { ++g.refreshes; },
    .http_post = [](int32_t code, int32_t) {
        // Only records the code. It leaves `g.status` alone, so a status of 1 seen after a post
        // was set by the code under test through http_set_status.
        g.posts.push_back(code);
        return int32_t(0);
    },
    .http_status = [](int32_t code) { return g.status[code]; },
    .http_set_status = [](int32_t code, int32_t status) { g.status[code] = status; },
};


class TextEntry : public MessageTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the hooks below are built from the world's activity.
        MessageTest::SetUp();
        g = {};
        qn_keyboardview_register();
        qn_ui_set_hooks(activity_test::running_hooks(the_world().activity));
        qn_text_entry_set_services(&kFakes);
    }
    void TearDown() override {
        ::testing::internal::CaptureStdout();
        // All six groups are closed whatever the test left open, and before the services, hooks
        // and keyboard class they may still use are taken away.
        for (const char* group : {"vg_manual_ssid_orlo", "vg_tidal_login_orlo", "vg_wifi_password_orlo",
                                  "vg_playlist_name_orlo", "vg_vsef_name_orlo", "vg_keyboard_orlo"})
            qn_activity_close_view(activity, group);
        ::testing::internal::GetCapturedStdout();
        MessageTest::TearDown();
        // A test can leave a slot finished or the Wi-Fi marked busy; the reset keeps that from
        // reaching the next one.
        qn_message_thread_reset_slots();
        qn_text_entry_set_services(nullptr);
        qn_ui_set_hooks(nullptr);
        qn_keyboardview_unregister();
        qn_guimain_free_fonts();
    }

    // Looked up afresh on each call, because tests close and reopen the keyboard and an old
    // pointer would be stale.
    qn_keyboard* keyboard() { return qn_keyboard_find(activity); }
    bool shown(const char* group) { return qn_activity_find_live(activity, group) != nullptr; }

    // Taps key `index` of the shown page through the keyboard's layer.
    void press(int32_t index) {
        qn_keyboard* kb = keyboard();
        ASSERT_NE(kb, nullptr);
        // key_with() and type() hand over -1 for a key that is not on the page; it fails here
        // before it reaches key_rect().
        ASSERT_GE(index, 0);
        // Worked out once, so all three events hit the same point even if the key changes the
        // page. A key at x 40 and 60 wide is hit at x 70.
        const wmt_rect r = qn_kbd::key_rect(kb->widget->page, index);
        // Taken before the events go out. Nothing reads `kb` after the loop, since the done key
        // can close the keyboard and its screen.
        wmt_view* layer = kb->view;
        for (int32_t type : {WMT_EV_ACTION_DOWN, WMT_EV_ACTION_UP, WMT_EV_GESTURE_CLICK}) {
            wmt_event e{};
            e.type = type;
            e.x = r.x + r.w / 2;
            e.y = r.y + r.h / 2;
            qn_activity_on_touch(layer, &e);
        }
    }
    // Gives the key's index on the shown page, or -1. Without a keyboard it searches page 0, and
    // press() then fails on the missing keyboard.
    int32_t key_with(int32_t code) {
        const int32_t page = keyboard() ? keyboard()->widget->page : 0;
        for (int32_t i = 0; i < qn_kbd::key_count(page); ++i)
            if (qn_kbd::key_code(page, i) == code) return i;
        return -1;
    }
    // Types characters that each start a key's list (never two of one key in a row).
    void type(const std::u16string& text) {
        for (char16_t ch : text) {
            // Read again for each character, because the key pressed before may have switched the
            // page.
            const int32_t page = keyboard() ? keyboard()->widget->page : 0;
            int32_t found = -1;
            for (int32_t i = 0; i < qn_kbd::key_count(page) && found < 0; ++i) {
                const char16_t* chars = qn_kbd::key_chars(page, qn_kbd::key_code(page, i));
                // Only the first character of a key matches, as one tap yields just that one. A
                // character further along a key's list leaves `found` at -1, and press() fails the
                // test.
                if (chars && chars[0] == ch) found = i;
            }
            press(found);
        }
    }
    void enter() {
        ::testing::internal::CaptureStdout();
        // A done function runs inside this press, so whatever it prints ends up in `log` as well.
        press(key_with(qn_kbd::kCodeDone));
        log = ::testing::internal::GetCapturedStdout();
    }
    // A click on an element of a screen, as the screen's layer delivers it.
    void tap(const char* group, const char* name) {
        // The lookup needs the element's kind, so a name is tried as a text first and as an image
        // second.
        qn_view* v = qn_layout_find_view(activity->layout, name, QN_LAYOUT_KIND_TEXTVIEW);
        if (!v) v = qn_layout_find_view(activity->layout, name, QN_LAYOUT_KIND_IMAGEVIEW);
        ASSERT_NE(v, nullptr) << name;
        ASSERT_NE(v->on_touch, nullptr) << name;
        wmt_event e{};
        // The position stays at zero: the handler is called directly, so no hit test has to find
        // the element.
        e.type = WMT_EV_GESTURE_CLICK;
        ::testing::internal::CaptureStdout();
        v->on_touch(qn_activity_find_view(activity, group), v, &e);
        log = ::testing::internal::GetCapturedStdout();
    }
    // Runs the GUI thread's timers until `f` holds (three seconds at most).
    template <typename F>
    bool gui_until(F f) {
        // Each round ticks the timers before it asks `f`, so a condition that a timer brings about
        // can be seen in the same round. Timer output is swallowed, while output of `f` itself is
        // not.
        return eventually([&] {
            ::testing::internal::CaptureStdout();
            qn_timer_tick();
            ::testing::internal::GetCapturedStdout();
            return f();
        });
    }
    qn_keyboard* reopen(const char* field, const char* group, const char* cursor, char16_t* buffer,
                        int32_t page = 0, int32_t locks = 0) {
        // The screen's own keyboard has to go first, so that the new one starts with the given
        // field, page and locks. Neither buffer nor field is filled here: a test that wants an
        // existing text sets both beforehand.
        qn_keyboard_close(activity);
        return qn_text_entry::open_keyboard(activity, group, field, cursor, buffer, nullptr, page, locks);
    }
    // True once the dialog's thread gave it that time-out.
    static bool times_out_in(qn_touch_dialog* d, int32_t ms) {
        // The dialog's thread writes the time-out, so it is copied under the lock and compared
        // after the release. Unlike gui_until() this ticks no timers.
        return eventually([&] {
            qn_mutex_lock(d->lock, QN_WAIT_FOREVER);
            const int32_t timeout = d->timeout;
            qn_mutex_unlock(d->lock);
            return timeout == ms;
        });
    }

    // Output of the latest enter() or tap(); each call replaces the text before it.
    std::string log;
};

// ---------------------------------------------------------------------------------------------
// The keyboard element.

TEST_F(TextEntry, APlaceholderCountsAsEmptyAndAnExistingTextPutsTheCursorAtItsEnd) {
    qn_name_screen* name = qn_playlist_name_create(activity, "orlo_playlist_name", nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(text("playlist_name_tv_name"), "Enter playlist name");
    ASSERT_NE(keyboard(), nullptr);
    // The view holds a prompt of 19 characters, yet the cursor is at 0: the prompt is not counted
    // as text.
    EXPECT_EQ(keyboard()->widget->cursor, 0);
    type(u"a");
    // Buffer and view are checked apart, because the prompt was only ever in the view; the first
    // key must replace it there, not add to it.
    EXPECT_EQ(narrow(name->name), "a");
    EXPECT_EQ(text("playlist_name_tv_name"), "a");
    qn_playlist_name_destroy(name);
    EXPECT_EQ(keyboard(), nullptr);

    qn_manual_ssid* s = qn_manual_ssid_create(activity, "orlo_manual_ssid");
    ASSERT_NE(s, nullptr);
    qn_textview* user = reinterpret_cast<qn_textview*>(
        qn_layout_find_view(activity->layout, "manual_ssid_tv_user", QN_LAYOUT_KIND_TEXTVIEW));
    // The text goes into the view and the screen's buffer alike, as typing would have left it.
    user->set_text(user, u"abc");
    // Four units: three letters and the terminator.
    std::char_traits<char16_t>::copy(s->ssid, u"abc", 4);
    ASSERT_NE(reopen("manual_ssid_tv_user", "vg_manual_ssid_orlo", "manual_ssid_iv_cursor_user", s->ssid), nullptr);
    EXPECT_EQ(keyboard()->widget->cursor, 3);
}

// Both page keys remain on the locked digit page, but pressing them must not leave it.
TEST_F(TextEntry, TheDigitPageWithLocksKeepsItsPage) {
    qn_manual_ssid* s = qn_manual_ssid_create(activity, "orlo_manual_ssid");
    ASSERT_NE(s, nullptr);
    ASSERT_NE(reopen("manual_ssid_tv_user", "vg_manual_ssid_orlo", "manual_ssid_iv_cursor_user", s->ssid,
                     QN_KEYBOARD_DIGITS, QN_KEYBOARD_NO_LETTERS | QN_KEYBOARD_NO_SYMBOLS),
              nullptr);
    for (int32_t code : {int32_t(qn_kbd::kCodeLetters), int32_t(qn_kbd::kCodeSymbols)}) {
        const int32_t key = key_with(code);
        ASSERT_GE(key, 0) << code;
        press(key);
        EXPECT_EQ(keyboard()->widget->page, QN_KEYBOARD_DIGITS) << code;
    }
    // Typing still works after the refused keys, and the digit is found only if the shown page has
    // a key that starts with it.
    type(u"7");
    EXPECT_EQ(narrow(s->ssid), "7");
}

TEST_F(TextEntry, APasswordFieldShowsOneStarPerCharacterUntilItIsShown) {
    qn_manual_ssid* s = qn_manual_ssid_create(activity, "orlo_manual_ssid");
    ASSERT_NE(s, nullptr);
    tap("vg_manual_ssid_orlo", "manual_ssid_tv_password");
    EXPECT_STREQ(keyboard()->text_view, "manual_ssid_tv_password");
    // The three letters start three different keys, so none is taken as a further tap on the key
    // before.
    type(u"adg");
    // Sets the masked state outright, so the check does not depend on how the screen opens.
    qn_keyboard_set_show_password(keyboard(), 0);
    EXPECT_EQ(text("manual_ssid_tv_password"), "***");
    // Only the view is masked; the buffer keeps the plain text that is later sent.
    EXPECT_EQ(narrow(s->password), "adg");
    tap("vg_manual_ssid_orlo", "manual_ssid_iv_code_hide");
    EXPECT_EQ(text("manual_ssid_tv_password"), "adg");
    EXPECT_EQ(qn_keyboard_get_show_password(keyboard()), 1);
}

// The text holds 259 units, which with the terminator makes 260. One more key must change nothing
// in the buffer and bring up a dialog for 2000 ms.
TEST_F(TextEntry, AKeyOnAFullTextIsRefusedWithMaxCount) {
    qn_manual_ssid* s = qn_manual_ssid_create(activity, "orlo_manual_ssid");
    ASSERT_NE(s, nullptr);
    const std::u16string full(259, u'x');
    std::char_traits<char16_t>::copy(s->ssid, full.c_str(), full.size() + 1);
    qn_textview* user = reinterpret_cast<qn_textview*>(
        qn_layout_find_view(activity->layout, "manual_ssid_tv_user", QN_LAYOUT_KIND_TEXTVIEW));
    user->set_text(user, full.c_str());
    ASSERT_NE(reopen("manual_ssid_tv_user", "vg_manual_ssid_orlo", "manual_ssid_iv_cursor_user", s->ssid), nullptr);
    type(u"a");
    // Compared as a whole string, so a replaced last character would be noticed as well as an
    // added one.
    EXPECT_EQ(std::u16string(s->ssid), full);
    drain();
    int32_t ms = 0;
    EXPECT_NE(dialog("max_count", &ms), nullptr);
    EXPECT_EQ(ms, 2000);
}

// Carries the result out of read_and_close(), a plain function that has no other way to reach the
// test.
std::string g_done_name;

// A caller's done function as the playlist lists write them: read the name, close the screen.
void read_and_close(int32_t value) {
    // The done function receives only a number, so it finds its screen through the activity.
    qn_name_screen* s = qn_playlist_name_find(the_world().activity);
    // The name is copied out before the next line destroys the screen that owns it.
    g_done_name = s ? narrow(s->name) + " " + std::to_string(value) : "<no screen>";
    qn_playlist_name_destroy(s);
}

// The done function runs within the keyboard's handling of its own key, so that code must not
// touch the keyboard or the screen once the function returns.
TEST_F(TextEntry, ADoneFunctionMayCloseTheKeyboardAndItsScreenFromEnter) {
    g_done_name.clear();
    ASSERT_NE(qn_playlist_name_create(activity, "orlo_playlist_name", read_and_close), nullptr);
    type(u"mj");
    enter();
    // The typed name shows that the buffer was complete when the function ran; the 0 is the value
    // Enter passes to it.
    EXPECT_EQ(g_done_name, "mj 0");
    EXPECT_EQ(keyboard(), nullptr);
    EXPECT_FALSE(shown("vg_playlist_name_orlo"));
    EXPECT_FALSE(shown("vg_keyboard_orlo"));
}

// ---------------------------------------------------------------------------------------------
// The entry screens.

TEST_F(TextEntry, ManualEntryMovesToThePasswordAsksForItAndJoinsAnOpenNetwork) {
    qn_manual_ssid* s = qn_manual_ssid_create(activity, "orlo_manual_ssid");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(text("manual_ssid_tv_password"), "Enter password");
    // Enter on the name field while it is still empty only brings up a dialog; the keyboard is
    // still on the name for the typing below.
    enter();
    EXPECT_NE(dialog("ssid_empty"), nullptr);
    close("ssid_empty");

    type(u"ad");
    enter();
    ASSERT_NE(keyboard(), nullptr);
    EXPECT_STREQ(keyboard()->text_view, "manual_ssid_tv_password");
    // Moving the keyboard to the password takes the prompt away, so the field is now empty and not
    // "Enter password".
    EXPECT_EQ(text("manual_ssid_tv_password"), "");
    // Enter refuses an empty password, while the Yes button below accepts it as an open network.
    enter();
    int32_t ms = 0;
    EXPECT_NE(dialog("password_empty", &ms), nullptr);
    EXPECT_EQ(ms, 2000);
    close("password_empty");

    tap("vg_manual_ssid_orlo", "manual_ssid_tv_yes");
    // The password is empty here and the log still shows three stars, so the mask tells nothing
    // about the length.
    EXPECT_NE(log.find("ssid = ad  psk = ***"), std::string::npos) << log;
    EXPECT_NE(dialog("wifi_connecting"), nullptr);
    // On this host the device marks no slot: the dialog waits until it is closed.
    close("wifi_connecting");
    // Closing the dialog without a result leaves the entry open for another try.
    EXPECT_TRUE(shown("vg_manual_ssid_orlo"));
}

// The icon acts on the password field even when another field has the keyboard. The password opens
// masked, so the first tap shows it and the second masks its five characters again.
TEST_F(TextEntry, TheShowIconFlipsThePasswordWhileTheKeyboardIsOnTheName) {
    qn_manual_ssid* s = qn_manual_ssid_create(activity, "orlo_manual_ssid");
    ASSERT_NE(s, nullptr);
    tap("vg_manual_ssid_orlo", "manual_ssid_tv_password");
    type(u"dgjmp");
    tap("vg_manual_ssid_orlo", "manual_ssid_tv_user");
    EXPECT_STREQ(keyboard()->text_view, "manual_ssid_tv_user");
    tap("vg_manual_ssid_orlo", "manual_ssid_iv_code_hide");
    EXPECT_EQ(text("manual_ssid_tv_password"), "dgjmp");
    tap("vg_manual_ssid_orlo", "manual_ssid_iv_code_hide");
    EXPECT_EQ(text("manual_ssid_tv_password"), "*****");
    // Flipping the mask must not pull the keyboard over to the password.
    EXPECT_STREQ(keyboard()->text_view, "manual_ssid_tv_user");
}

// Network names handed to the connect function, in call order; tests clear it because it outlives
// them.
std::vector<std::string> g_connects;
void remember_connect(qn_wifi_network* n) { g_connects.push_back(n->ssid); }

// The limit counts UTF-8 bytes, not characters: seven digits are 7 bytes and refused, eight digits
// pass, and three Chinese characters pass with 3 times 3, or 9 bytes.
TEST_F(TextEntry, AWifiPasswordNeedsEightBytes) {
    struct row {
        const char16_t* password;
        bool connects;
    };
    const row rows[] = {{u"1234567", false}, {u"12345678", true}, {u"中文字", true}};
    qn_wifi_network home{};
    std::snprintf(home.ssid, sizeof home.ssid, "%s", "Home");
    for (const row& r : rows) {
        SCOPED_TRACE(narrow(r.password));
        g_connects.clear();
        qn_wifi_password* s = qn_wifi_password_create(activity, "orlo_wifi_password", remember_connect, &home);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(text("wifi_password_tv_hotspot"), "Home");
        // Written straight into the buffer, because type() can only enter characters that start a
        // key.
        std::char_traits<char16_t>::copy(s->password, r.password, std::char_traits<char16_t>::length(r.password) + 1);
        tap("vg_wifi_password_orlo", "wifi_password_tv_yes");
        if (r.connects) {
            EXPECT_EQ(g_connects, std::vector<std::string>{"Home"});
            EXPECT_NE(log.find("ssid = Home  psk = ***"), std::string::npos);
            // The password itself must not appear in the output, in addition to the mask being
            // there.
            EXPECT_EQ(log.find(narrow(r.password)), std::string::npos);
            // An accepted password closes the screen and its keyboard, so only the refused branch
            // below has to destroy the screen.
            EXPECT_FALSE(shown("vg_wifi_password_orlo"));
            EXPECT_EQ(keyboard(), nullptr);
        } else {
            int32_t ms = 0;
            EXPECT_NE(dialog("password_short", &ms), nullptr);
            EXPECT_EQ(ms, 1000);
            EXPECT_TRUE(g_connects.empty());
            close("password_short");
            qn_wifi_password_destroy(s);
        }
    }
}

TEST_F(TextEntry, TheWifiPasswordFieldReopensAKeyboardWhoseEnterOnlyCloses) {
    qn_wifi_network home{};
    std::snprintf(home.ssid, sizeof home.ssid, "%s", "Home");
    g_connects.clear();
    qn_wifi_password* s = qn_wifi_password_create(activity, "orlo_wifi_password", remember_connect, &home);
    ASSERT_NE(s, nullptr);
    qn_keyboard* first = keyboard();
    tap("vg_wifi_password_orlo", "wifi_password_tv_password");
    // A tap on the field while its keyboard is open keeps the same keyboard object.
    EXPECT_EQ(keyboard(), first);

    qn_keyboard_close(activity);
    tap("vg_wifi_password_orlo", "wifi_password_tv_password");
    ASSERT_NE(keyboard(), nullptr);
    // Without a done function Enter has nothing to call, so it closes the keyboard and leaves the
    // text in the buffer; connecting is left to the Yes button.
    EXPECT_EQ(keyboard()->done, nullptr);
    type(u"adg");
    enter();
    EXPECT_EQ(keyboard(), nullptr);
    EXPECT_EQ(narrow(s->password), "adg");
    EXPECT_TRUE(g_connects.empty());
    EXPECT_TRUE(shown("vg_wifi_password_orlo"));
}

TEST_F(TextEntry, AQobuzLoginShowsTheSavedUserAndPostsItsRequest) {
    ::testing::internal::CaptureStdout();
    qn_tidal_login* s = qn_tidal_login_create(activity, "orlo_tidal_login", "qobuz");
    // Kept for the check below that the password is printed neither while the screen opens nor on
    // Yes.
    const std::string opened = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(text("tidal_login_tv_user"), "qfan");
    EXPECT_EQ(text("tidal_login_tv_password"), "*******");
    // Opening with a saved user and password does not log in by itself; that takes Yes.
    EXPECT_EQ(dialog("logining"), nullptr);
    tap("vg_tidal_login_orlo", "tidal_login_tv_yes");
    EXPECT_EQ(g.saved, std::vector<std::string>{"qobuz qfan secret1"});
    EXPECT_EQ(g.posts, std::vector<int32_t>{QN_HTTP_MSG_QOBUZ_LOGIN});
    // Set by the login code, as the fake post does not touch it. It marks the request as waiting
    // for its answer.
    EXPECT_EQ(g.status[QN_HTTP_MSG_QOBUZ_LOGIN], 1);
    EXPECT_NE(dialog("logining"), nullptr);
    EXPECT_EQ((opened + log).find("secret1"), std::string::npos);
    close("logining");

    // A Tidal login without a user asks for one; Enter on the user moves on to the password.
    qn_tidal_login_destroy(s);
    // Cleared before the screen is created, because the saved user is read when it opens.
    g.user[0].clear();
    s = qn_tidal_login_create(activity, "orlo_tidal_login", "tidal");
    ASSERT_NE(s, nullptr);
    tap("vg_tidal_login_orlo", "tidal_login_tv_yes");
    EXPECT_NE(dialog("user_empty"), nullptr);
    close("user_empty");
    type(u"ad");
    enter();
    EXPECT_STREQ(keyboard()->text_view, "tidal_login_tv_password");
    type(u"gj");
    enter();
    // The Qobuz entry is still first in the list, so only the newest one is looked at. Enter on
    // the password saves and posts just as Yes does.
    EXPECT_EQ(g.saved.back(), "tidal ad gj");
    EXPECT_EQ(g.posts.back(), QN_HTTP_MSG_TIDAL_LOGIN);
    close("logining");
}

int32_t g_name_done_calls = 0;
// Counts without closing the screen, so the playlist screen is destroyed by its test and the
// preset screen is left to TearDown.
void count_done(int32_t) { ++g_name_done_calls; }

// Both screens refuse an empty name without calling the done function, but only the preset says so
// with a dialog.
TEST_F(TextEntry, YesWithAnEmptyNameDoesNothingForAPlaylistAndAsksForAPreset) {
    g_name_done_calls = 0;
    qn_name_screen* playlist = qn_playlist_name_create(activity, "orlo_playlist_name", count_done);
    ASSERT_NE(playlist, nullptr);
    tap("vg_playlist_name_orlo", "playlist_name_tv_yes");
    EXPECT_EQ(g_name_done_calls, 0);
    EXPECT_EQ(dialog("name_empty"), nullptr);
    EXPECT_TRUE(shown("vg_playlist_name_orlo"));
    qn_playlist_name_destroy(playlist);

    qn_name_screen* preset = qn_vsef_name_create(activity, "orlo_vsef_name", count_done);
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(qn_vsef_name_find(activity), preset);
    tap("vg_vsef_name_orlo", "vsef_name_tv_yes");
    int32_t ms = 0;
    EXPECT_NE(dialog("name_empty", &ms), nullptr);
    EXPECT_EQ(ms, 1000);
    close("name_empty");
    type(u"p");
    tap("vg_vsef_name_orlo", "vsef_name_tv_yes");
    // The playlist part left the count at 0, so this one call belongs to the preset.
    EXPECT_EQ(g_name_done_calls, 1);
}

// Back closes every entry screen as its Cancel does, the keyboard with it; the page under it
// stays.
TEST_F(TextEntry, BackClosesAnEntryScreenWithItsKeyboard) {
    qn_wifi_network home{};
    std::snprintf(home.ssid, sizeof home.ssid, "%s", "Home");
    struct screen {
        const char* group;
        // A std::function, since the openers capture the activity and the network and cannot be
        // plain function pointers.
        std::function<bool()> open;
    } const screens[] = {
        {"vg_tidal_login_orlo",
         [&] { return qn_tidal_login_create(activity, "orlo_tidal_login", "tidal") != nullptr; }},
        {"vg_manual_ssid_orlo",
         [&] { return qn_manual_ssid_create(activity, "orlo_manual_ssid") != nullptr; }},
        {"vg_wifi_password_orlo",
         [&] {
             return qn_wifi_password_create(activity, "orlo_wifi_password", remember_connect,
                                            &home) != nullptr;
         }},
        {"vg_playlist_name_orlo",
         [&] {
             return qn_playlist_name_create(activity, "orlo_playlist_name", count_done) != nullptr;
         }},
        {"vg_vsef_name_orlo",
         [&] { return qn_vsef_name_create(activity, "orlo_vsef_name", count_done) != nullptr; }},
    };
    // The entry screens and the keyboard as the application registers them at start-up.
    std::vector<qn_overlay> rows = {{"vg_keyboard_orlo", QN_OVERLAY_KEYBOARD}};
    // The list must be complete before `layers` takes its address and size; a later push_back
    // could move the rows.
    for (const screen& s : screens) rows.push_back({s.group, QN_OVERLAY_TEXT_ENTRY});
    const qn_activity_layers layers = {.overlays = rows.data(),
                                       .overlay_count = int32_t(rows.size())};
    qn_activity_set_layers(&layers);
    for (const screen& s : screens) {
        SCOPED_TRACE(s.group);
        ASSERT_TRUE(s.open());
        ::testing::internal::CaptureStdout();
        const int32_t taken = qn_back_key(activity);
        log = ::testing::internal::GetCapturedStdout();
        // The answer 1 says that the open screen used up the Back key.
        EXPECT_EQ(taken, 1);
        EXPECT_FALSE(shown(s.group)) << log;
        EXPECT_FALSE(shown("vg_keyboard_orlo"));
    }
    // `layers` and `rows` are local to this test, so the activity code must let go of them before
    // it returns.
    qn_activity_set_layers(nullptr);
}

// ---------------------------------------------------------------------------------------------
// The dialogs, with the request statuses set by the test.

TEST_F(TextEntry, ALoginResultShowsTheFailureOrClosesTheScreens) {
    ASSERT_NE(qn_tidal_login_create(activity, "orlo_tidal_login", "tidal"), nullptr);
    // The answer is in place before the dialog opens, so its first look at the status already
    // finds the failure.
    g.status[QN_HTTP_MSG_TIDAL_LOGIN] = -2;
    qn_touch_dialog* d = qn_logining_dialog_show(nullptr, activity, "tidal");
    ASSERT_NE(d, nullptr);
    // While the request is open the dialog may not time out; a result drops the flag and sets the
    // time-out, here 2000 ms to read the failure text.
    EXPECT_EQ(d->keep_open, 1);
    EXPECT_TRUE(gui_until([&] { return text("tv_logining") == "Login failed"; }));
    EXPECT_EQ(d->timeout, 2000);
    EXPECT_EQ(d->keep_open, 0);
    close("logining");
    // A failure keeps the entry and its keyboard so that the user can correct the login.
    EXPECT_TRUE(shown("vg_tidal_login_orlo"));
    EXPECT_NE(keyboard(), nullptr);

    g.status[QN_HTTP_MSG_TIDAL_LOGIN] = 0;
    d = qn_logining_dialog_show(nullptr, activity, "tidal");
    ASSERT_NE(d, nullptr);
    // A success has no text to read, so the dialog ends after 100 ms; closing it takes the login
    // screen along.
    EXPECT_TRUE(times_out_in(d, 100));
    close("logining");
    EXPECT_FALSE(shown("vg_tidal_login_orlo"));
    EXPECT_EQ(keyboard(), nullptr);
}

// The player is stopped only if its list key belongs to the service being logged out: with "qobuz"
// a Qobuz list gives one stop and a Tidal list none.
TEST_F(TextEntry, ALogoutStopsAListOfThatServiceAndReopensItsLogin) {
    struct row {
        const char16_t* key;
        int32_t stops;
    };
    for (const row& r : {row{u"qobuz_playlist_1", 1}, row{u"tidal_playlist_1", 0}}) {
        SCOPED_TRACE(narrow(r.key));
        g.stops = 0;
        // The check below compares the whole list, so the first row's post must not remain.
        g.posts.clear();
        g.list_key = r.key;
        g.status[QN_HTTP_MSG_QOBUZ_LOGOUT] = 0;
        qn_touch_dialog* ask = qn_login_out_dialog_show(nullptr, activity, "qobuz");
        ASSERT_NE(ask, nullptr);
        qn_view* yes = qn_layout_find_view(activity->layout, "login_out_tv_yes", QN_LAYOUT_KIND_TEXTVIEW);
        ASSERT_NE(yes, nullptr);
        wmt_event click{};
        click.type = WMT_EV_GESTURE_CLICK;
        // The button belongs to the question dialog, so its handler gets that dialog's scene and
        // not a view of the activity.
        yes->on_touch(ask->scene_view, yes, &click);
        EXPECT_EQ(g.posts, std::vector<int32_t>{QN_HTTP_MSG_QOBUZ_LOGOUT});
        close("login_out");
        qn_touch_dialog* d = nullptr;
        // The waiting dialog is looked up by name because the Yes handler opened it and returned
        // no pointer.
        ASSERT_EQ(qn_touch_dialog_find("login_outing", &d), 1);
        // The post set the word to 1; the thread's answer comes now.
        g.status[QN_HTTP_MSG_QOBUZ_LOGOUT] = 0;
        EXPECT_TRUE(times_out_in(d, 100));
        close("login_outing");
        // Checked after the waiting dialog has closed, as the stop is part of what follows a
        // finished logout.
        EXPECT_EQ(g.stops, r.stops);
        auto* login = static_cast<qn_tidal_login*>(qn_layout_find_view(activity->layout, "vg_tidal_login_orlo",
                                                                       QN_LAYOUT_KIND_VIEWGROUP)
                                                       ->user_data);
        ASSERT_NE(login, nullptr);
        EXPECT_STREQ(login->service, "qobuz");
        // Closes the reopened login, so the second row has to open its own to pass.
        qn_tidal_login_destroy(login);
    }
}

TEST_F(TextEntry, AConnectedSlotShowsConnectOkThenClosesTheEntryAndScans) {
    // Starts with no callback or busy mark from earlier work, so what slot 9 holds below comes
    // from this join.
    qn_message_thread_reset_slots();
    ASSERT_NE(qn_manual_ssid_create(activity, "orlo_manual_ssid"), nullptr);
    type(u"ad");
    tap("vg_manual_ssid_orlo", "manual_ssid_tv_yes");
    qn_touch_dialog* d = dialog("wifi_connecting");
    ASSERT_NE(d, nullptr);
    // The device completes slot 9; the system message thread runs the result callback.
    qn_message_thread_req_finish(9, 1);
    qn_message_callback_entry entry{};
    // Yes stored a result callback with its data for slot 9; the test fetches it to play the
    // message thread.
    ASSERT_EQ(qn_message_thread_get_callback(qn_message_thread_slot_row(9), &entry), 1);
    ::testing::internal::CaptureStdout();
    // Runs on a thread of its own, as on the device, so it must not count on being the GUI thread.
    // The join makes sure it has finished before its output is checked.
    std::thread([&] { entry.callback(entry.data, entry.buffer); }).join();
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("connect_ssid_callback"), std::string::npos);
    EXPECT_TRUE(gui_until([&] { return text("tv_wifi_connecting") == "Connected"; }));
    EXPECT_EQ(d->timeout, 2000);
    // The entry stays under the dialog while "Connected" is shown; it goes, with the list refresh
    // and the scan, when the dialog closes.
    EXPECT_TRUE(shown("vg_manual_ssid_orlo"));
    close("wifi_connecting");
    EXPECT_FALSE(shown("vg_manual_ssid_orlo"));
    EXPECT_EQ(keyboard(), nullptr);
    EXPECT_EQ(g.refreshes, 1);
    EXPECT_EQ(qn_message_thread_wifi_busy(), 1);  // the scan
    // The slot's callback is gone, so the same result cannot be delivered twice.
    EXPECT_EQ(qn_message_thread_get_callback(qn_message_thread_slot_row(9), &entry), 0);
}

// ---------------------------------------------------------------------------------------------
// Pictures.

TEST_F(TextEntry, PicturesOfTheManualEntryAndTheMaskedPassword) {
    show_backdrop();
    ASSERT_NE(qn_manual_ssid_create(activity, "orlo_manual_ssid"), nullptr);
    type(u"ad");
    EXPECT_TRUE(screen_matches("text_entry_manual_ssid"));
    // The first screen is closed so that it does not show up in the second picture.
    qn_activity_close_view(activity, "vg_manual_ssid_orlo");

    qn_wifi_network home{};
    std::snprintf(home.ssid, sizeof home.ssid, "%s", "Home");
    ASSERT_NE(qn_wifi_password_create(activity, "orlo_wifi_password", remember_connect, &home), nullptr);
    type(u"adgjm");
    // Masks the field explicitly, so the picture must show five stars and not the letters.
    qn_keyboard_set_show_password(keyboard(), 0);
    EXPECT_TRUE(screen_matches("text_entry_wifi_password"));
}

}  // namespace
