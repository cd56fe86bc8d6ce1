// Notices, results and list requests on a test activity with the real dialogs: the three
// error-text forms, notices that close their list, the busy dialog and its removal result,
// appended codes and the SBC hint, the subscription notice by language, the list redraws and
// the remote refresh, and list names that only travel as the message's own copy.
#include <functional>

#include "tests/app/message_fixture.h"

namespace {

using namespace message_test;

// What the fake hooks leave behind for a test to check: calls holds one line per noted hook call
// in the order they came, and root is the view the facts hook hands out, so a redraw shows as a
// change in root.dirty.
struct list_log {
    std::vector<std::string> calls;
    qn_view root{};
};

// The hooks are plain function pointers and carry no context, so they reach the log through this
// one static object. It outlives each test, which is why SetUp empties it.
list_log& lists() {
    static list_log l;
    return l;
}

void note(const std::string& what) { lists().calls.push_back(what); }

// Hooks that act on a list write a verb, the list's name and, where there is one, the number they
// were given, so a single string comparison covers target and argument. tidal_error_text and facts
// only supply data and leave no line in the log.
const qn_gui_list_hooks kListHooks = {
    .tidal_error_text =
        [](int32_t code, char* out) {
            // Code 7 stands for a failed lookup: out is left unwritten and the result is negative,
            // which leads to the case where the notice keeps its layout text. Code 404 instead
            // writes "Not found (404)" and returns 0.
            if (code == 7) return int32_t(-1);
            std::snprintf(out, 1024, "Not found (%d)", code);
            return int32_t(0);
        },
    .delete_item =
        [](qn_listview* lv, void* item, int32_t option) {
            // The item is read as a C string, so a test that reaches this hook must put a string
            // in its remove request. The request {1, "second row"} is noted as "delete
            // vg_listview_favorite second row 1".
            note(std::string("delete ") + lv->name + " " + static_cast<const char*>(item) + " " +
                 std::to_string(option));
        },
    .start_timer =
        [](qn_listview* lv, int32_t ms) {
            note(std::string("timer ") + lv->name + " " + std::to_string(ms));
        },
    .refresh = [](qn_activity*, const char* name) { note(std::string("refresh ") + name); },
    .refresh_obj = [](qn_activity*, qn_listview* lv) { note(std::string("reload ") + lv->name); },
    .request_row_covers = [](qn_listview* lv,
                             wmt_view*) { note(std::string("covers ") + lv->name); },
    .request_cover =
        [](qn_listview* lv, const char16_t*, int32_t request) {
            note(std::string("cover ") + lv->name + " " + std::to_string(request));
        },
    .facts =
        [](qn_listview*, qn_gui_list_facts* out) {
            // The same geometry is given for whichever list is asked about. Only the root pointer
            // is checked later, through its dirty flag.
            out->root = &lists().root;
            out->template_height = 60;
            out->row_width = 340;
            out->visible_rows = 7;
            out->kind = 1;
            out->rect = {0, 40, 360, 400};
        },
    .set_refresh_flag = nullptr,
};

// Builds a list that borrows its view, so the view must live as long as the list. The z goes to
// the view, not the list; the tests give 300 to the list meant to be on top and a lower value to
// the others.
qn_listview make_list(const char* name, wmt_view* view, int32_t z) {
    qn_listview lv{};
    // The struct starts zeroed and the copy stops one byte short, so a name that is too long is
    // cut and still ends in a null.
    std::strncpy(lv.name, name, sizeof lv.name - 1);
    lv.view = view;
    lv.row_height = 60;
    view->z = z;
    return lv;
}

class NoticeMessages : public MessageTest {
protected:
    void SetUp() override {
        MessageTest::SetUp();
        // Assigning a fresh log drops the noted calls and also clears root.dirty, which an earlier
        // test's redraw may have left set.
        lists() = {};
        qn_gui_message_set_list_hooks(&kListHooks);
    }
    // Runs the activity loop's reaping until no ended dialog is left.
    static void reap() {
        ::testing::internal::CaptureStdout();
        // The number of turns is fixed and nothing is checked here, so a caller that needs the
        // dialog gone looks it up afterwards.
        for (int i = 0; i < 20; ++i) qn_touch_dialog_reap();
        ::testing::internal::GetCapturedStdout();
    }
};

// The first half sends the code without a list name and compares both lines of text. The second
// half sends a list name and watches that list's close_pending before and after the notice closes.
TEST_F(NoticeMessages, LoadFailureShowsOneOfThreeErrorTextsAndClosesItsList) {
    struct row {
        int32_t code;
        const char* first;
        const char* second;
    } const rows[] = {
        {1001, "TIDAL error code:1001", "Not found (1001)"},
        {404, "HTTP error code:404", "Not found (404)"},
        {7, "error code:7", nullptr},  // the layout's text stays
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.code);
        // The first argument, where a list name would travel, stays 0 and the code goes in the
        // second.
        qn_gui_msg m{0, QN_MSG_LOAD_FAIL, 0, r.code, 0};
        turn(m);
        int32_t ms = 0;
        ASSERT_NE(dialog("load_fail", &ms), nullptr);
        EXPECT_EQ(ms, 5000);
        EXPECT_EQ(text("tv_load_fail_err_code"), r.first);
        if (r.second) {
            EXPECT_EQ(text("tv_load_fail"), r.second);
        }
        close("load_fail");
    }
    // With a list name the list's screen closes with the notice; without one nothing does.
    open_screen<10>(activity);
    ASSERT_EQ(qn_post_list_message(QN_MSG_LOAD_FAIL, QN_GUI_MSG_NAME_FIRST, "vg_listview_all", 404),
              0);
    drain();
    // The list must stay while the notice is still open; the flag may change only once close() has
    // run below.
    EXPECT_EQ(qn_activity_find_live(activity, "vg_listview_all")->close_pending, 0);
    close("load_fail");
    EXPECT_EQ(qn_activity_find_live(activity, "vg_listview_all")->close_pending, 1);
    // Set back by hand, otherwise the flag left by the first notice would let the no_song check
    // pass on its own.
    qn_activity_find_live(activity, "vg_listview_all")->close_pending = 0;
    ASSERT_EQ(qn_post_list_message(QN_MSG_NO_SONG, QN_GUI_MSG_NAME_FIRST, "vg_listview_all", -1),
              0);
    drain();
    int32_t ms = 0;
    ASSERT_NE(dialog("no_song", &ms), nullptr);
    EXPECT_EQ(ms, 1000);
    close("no_song");
    EXPECT_EQ(qn_activity_find_live(activity, "vg_listview_all")->close_pending, 1);
}

// Each round opens the busy dialog with two requests, sends one result, and checks three things:
// the busy dialog ends, the delete hook runs or stays silent, and the result's own notice appears.
TEST_F(NoticeMessages, BusyDialogDeletesTheRowOnlyAfterASuccessfulRemoval) {
    wmt_view view{};
    qn_listview top = make_list("vg_listview_favorite", &view, 300);
    qn_activity_add_listview(activity, &top);
    struct row {
        int32_t result;
        const char* notice;
        bool deletes;
    } const rows[] = {
        {QN_MSG_RM_SUCCESS, "rm_success", true},
        {QN_MSG_RM_FAIL, "rm_fail", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.notice);
        // Needed because the check below only asks whether the log is empty: the delete noted in
        // the success round would otherwise count against the failure round.
        lists().calls.clear();
        // A request replaced by a second one while the busy dialog shows is freed (the leak
        // checker watches), and the second one's row is the one deleted.
        for (const char* item : {"first row", "second row"}) {
            // The request is heap memory that this test never frees, since it passes to the
            // receiver with the message. The item is a string literal, and the cast only fits it
            // to the field's type.
            auto* request =
                static_cast<qn_list_remove_request*>(qn_malloc(sizeof(qn_list_remove_request)));
            *request = {1, const_cast<char*>(item)};
            turn(QN_MSG_DATA_DEALING, reinterpret_cast<intptr_t>(request));
        }
        int32_t ms = 0;
        qn_touch_dialog* busy = dialog("data_dealing", &ms);
        ASSERT_NE(busy, nullptr);
        EXPECT_EQ(ms, 15000);
        EXPECT_EQ(busy->keep_open, 1);
        turn(r.result);
        // This is the last use of the busy pointer. The reaping that follows may free the dialog,
        // so later checks look it up by name.
        ASSERT_TRUE(eventually([&] { return busy->finished.load() != 0; }));
        reap();
        EXPECT_EQ(dialog("data_dealing"), nullptr);
        EXPECT_EQ(!lists().calls.empty(), r.deletes);
        if (r.deletes) {
            EXPECT_EQ(lists().calls.back(), "delete vg_listview_favorite second row 1");
        }
        ASSERT_NE(dialog(r.notice, &ms), nullptr);
        EXPECT_EQ(ms, 1000);
        close(r.notice);
    }
    // An add result without a busy dialog only shows its notice.
    turn(QN_MSG_ADD_SUCCESS);
    int32_t ms = 0;
    EXPECT_NE(dialog("add_success", &ms), nullptr);
    EXPECT_EQ(ms, 1000);
    // Exactly one open dialog means the add notice stands alone and no busy dialog was left or
    // opened along the way.
    int32_t open = 0;
    qn_touch_dialog_count(&open);
    EXPECT_EQ(open, 1);
}

TEST_F(NoticeMessages, AppendedCodesAndTheSbcHint) {
    // These connection values hold for the whole test. With them -13 brings the codec hint and -12
    // does not, so in the rows below the code alone makes the difference.
    the_world().connect_done = 1;
    the_world().codec = 2;
    the_world().sink = 1;
    // Reads the text the layout brings by opening the dialog without a message, so the expected
    // strings need no copy of it. It is closed again so that the first message opens its own
    // notice.
    const std::string layout_text = [&] {
        qn_touch_dialog_show("song_nosupport", activity, 0, nullptr);
        std::string t = text("tv_song_nosupport");
        close("song_nosupport");
        return t;
    }();
    struct row {
        intptr_t code;
        bool hint;
    } const rows[] = {{-13, true}, {-12, false}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.code);
        turn(QN_MSG_SONG_NOSUPPORT, r.code);
        EXPECT_EQ(text("tv_song_nosupport"), layout_text + " Error:" + std::to_string(r.code));
        // Compares two truth values: for -12 it only demands that the line is something other than
        // the hint.
        EXPECT_EQ(text("tv_song_try_to") == "Pls set bluetooth codec to SBC try again!", r.hint);
        close("song_nosupport");
    }
    // The play/pause key stopped the player on the failed song: the notice still open stops
    // announcing the next song; none opens when it has gone.
    turn(QN_MSG_SONG_NOSUPPORT, -12);
    qn_touch_dialog* notice = dialog("song_nosupport");
    ASSERT_NE(notice, nullptr);
    EXPECT_NE(text("tv_song_try_to"), "");
    turn(QN_MSG_SONG_NOSUPPORT, 0, QN_SONG_NOSUPPORT_STOPPED);
    // The same pointer shows that the open notice was changed in place and not replaced; its text
    // must also keep -12 and not take the 0 of this message.
    EXPECT_EQ(dialog("song_nosupport"), notice);
    EXPECT_EQ(text("tv_song_try_to"), "");
    EXPECT_EQ(text("tv_song_nosupport"), layout_text + " Error:-12");
    close("song_nosupport");
    turn(QN_MSG_SONG_NOSUPPORT, 0, QN_SONG_NOSUPPORT_STOPPED);
    EXPECT_EQ(dialog("song_nosupport"), nullptr);
    // A station given up after its tries: the radio's own line with the code, and neither the
    // next-song line nor the codec hint that the same code would bring for a song.
    sys_data_set(SYS_DATA_LANGUAGE, 2);
    // The code keeps its parts together ("Http" and "Error:-1" joined by a no-break space): a
    // wrapped notice shows it whole on one line.
    struct station {
        // -13 is used again on purpose: it brought the hint for a song under the same connection
        // values, so an empty second line here can only come from the kind.
        intptr_t code, kind;
        const char* text;
    } const stations[] = {
        {-13, QN_SONG_NOSUPPORT_STATION, "The station cannot be reached Error:-13"},
        {-1, QN_SONG_NOSUPPORT_STATION_HTTP, "The station cannot be reached Http\u00A0Error:-1"}};
    for (const station& s : stations) {
        SCOPED_TRACE(s.text);
        turn(QN_MSG_SONG_NOSUPPORT, s.code, s.kind);
        EXPECT_EQ(text("tv_song_nosupport"), s.text);
        EXPECT_EQ(text("tv_song_try_to"), "");
        close("song_nosupport");
    }
    struct fail {
        intptr_t http;
        const char* suffix;
    } const fails[] = {{1, " Http\u00A0Error:404"}, {0, " Error:404"}};
    for (const fail& f : fails) {
        SCOPED_TRACE(f.suffix);
        turn(QN_MSG_PLAYFAIL, 404, f.http);
        int32_t ms = 0;
        ASSERT_NE(dialog("playfail", &ms), nullptr);
        EXPECT_EQ(ms, 2000);
        const std::string t = text("tv_playfail");
        // Only the tail is compared because the front is the layout's own text. A text shorter
        // than the suffix would wrap the start position, and substr would throw.
        EXPECT_EQ(t.substr(t.size() - std::strlen(f.suffix)), f.suffix) << t;
        close("playfail");
    }
    // A text at its limit keeps 259 characters.
    qn_touch_dialog_show("playfail", activity, 0, nullptr);
    auto* tv = reinterpret_cast<qn_textview*>(
        qn_layout_find_view(activity->layout, "tv_playfail", QN_LAYOUT_KIND_TEXTVIEW));
    const std::u16string long_text(255, u'x');
    tv->set_text(tv, long_text.c_str());
    // The suffix " Error:-100000" has 14 characters, so the whole would be 255 + 14 = 269. The
    // limit of 259 leaves room for four of them, " Err".
    qn_gui_message_append_code(activity, "tv_playfail", " Error:%d", -100000);
    EXPECT_EQ(text("tv_playfail"), std::string(255, 'x') + " Err");
}

TEST_F(NoticeMessages, SubscriptionNoticeByLanguageStaysUntilClosed) {
    // Languages 0 and 1 share one notice and 2 has another; the error code is compared only on the
    // latter.
    struct row {
        int32_t language;
        const char* notice;
    } const rows[] = {{0, "tidal_subscription_china"},
                      {1, "tidal_subscription_china"},
                      {2, "tidal_subscription"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.language);
        sys_data_set(SYS_DATA_LANGUAGE, r.language);
        turn(QN_MSG_TIDAL_SUBSCRIPTION, 0, 1001);
        // Starts at -1 so that the expected 0, a notice without a time limit, must have been
        // written by the lookup.
        int32_t ms = -1;
        ASSERT_NE(dialog(r.notice, &ms), nullptr);
        EXPECT_EQ(ms, 0);
        if (r.language == 2) {
            EXPECT_EQ(text("tv_tidal_subs_1"), "TIDAL error code:1001");
        }
        close(r.notice);
    }
}

TEST_F(NoticeMessages, ListRequestsRedrawReloadAndSpareTheConnectionLists) {
    wmt_view top_view{}, other_view{}, bt_view{}, wifi_view{};
    top_view.w = 360;
    top_view.h = 400;
    top_view.scroll_y = 120;
    qn_listview top = make_list("vg_listview_all", &top_view, 300);
    qn_listview other = make_list("vg_listview_album", &other_view, 100);
    qn_listview bt = make_list("vg_listview_bt", &bt_view, 100);
    qn_listview wifi = make_list("vg_listview_wifi", &wifi_view, 100);
    // The order of adding differs from the z order on purpose: requests for the top list must find
    // vg_listview_all though it is third, while requests that go to several lists are expected in
    // this order.
    for (qn_listview* lv : {&bt, &other, &top, &wifi}) qn_activity_add_listview(activity, lv);

    // First argument 0, mode 0: the top list's visible rows and their covers.
    turn(QN_MSG_LIST_REFRESH, 0, 0);
    EXPECT_EQ(lists().calls, (std::vector<std::string>{"covers vg_listview_all"}));
    EXPECT_NE(lists().root.dirty, 0);

    // Each row posts one request and names what must appear in two separate logs: calls for the
    // list hooks, services for the fixture's own log. An empty list is a real expectation, that
    // nothing was called. The name vg_x belongs to no list here, yet its reload still reaches the
    // refresh hook by name.
    struct row {
        const char* what;
        std::function<void()> post;
        std::vector<std::string> calls;
        std::vector<std::string> services;
    } const rows[] = {
        {"Bluetooth list",
         [] { qn_gui_post_message_ex(QN_MSG_LIST_REFRESH, 1, 0); },
         {},
         {"bt_listview_refresh"}},
        {"Wi-Fi list",
         [] { qn_gui_post_message_ex(QN_MSG_LIST_REFRESH, 2, 0); },
         {},
         {"wifi_listview_refresh"}},
        {"list timer",
         [] { qn_gui_post_message_ex(QN_MSG_LIST_REFRESH, 3, 0); },
         {"timer vg_listview_all 100"},
         {}},
        {"reload by name",
         [] { qn_post_list_message(QN_MSG_LIST_REFRESH, QN_GUI_MSG_NAME_SECOND, "vg_x", 4); },
         {"refresh vg_x"},
         {}},
        {"named, mode 7",
         [] {
             // Mode 7 passes the cover request to each of the four lists, but asks for row covers
             // only on the named one.
             qn_post_list_message(QN_MSG_LIST_REFRESH, QN_GUI_MSG_NAME_FIRST, "vg_listview_album",
                                  7);
         },
         {"cover vg_listview_bt 7", "cover vg_listview_album 7", "cover vg_listview_all 7",
          "cover vg_listview_wifi 7", "covers vg_listview_album"},
         {}},
        {"named, mode 5 (no covers)",
         [] {
             qn_post_list_message(QN_MSG_LIST_REFRESH, QN_GUI_MSG_NAME_FIRST, "vg_listview_all", 5);
         },
         {},
         {}},
        {"a bare integer is no name",
         [] { qn_gui_post_message_ex(QN_MSG_LIST_REFRESH, 77, 0); },
         {},
         {}},
        {"remote change",
         [] { qn_gui_post_message(QN_MSG_CONNECT_LIST_REFRESH); },
         {"reload vg_listview_album", "reload vg_listview_all"},
         {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        lists().calls.clear();
        // This is the fixture's log, not the list log cleared above; both must be empty, since
        // whole vectors are compared.
        calls().clear();
        r.post();
        drain();
        EXPECT_EQ(lists().calls, r.calls);
        EXPECT_EQ(calls(), r.services);
    }
    // The relayout touches only a list view of this activity.
    wmt_view stranger_view{};
    // Built like the others but never added to the activity. The handler is called directly so
    // that its refusal, -1, can be read as a return value.
    qn_listview stranger = make_list("vg_stranger", &stranger_view, 1);
    const qn_gui_msg relayout{0, QN_MSG_LISTVIEW_RELAYOUT, reinterpret_cast<intptr_t>(&stranger), 0,
                              0};
    EXPECT_EQ(qn_gui_msg_listview_relayout(activity, &relayout), -1);
}

TEST_F(NoticeMessages, PlayerResetFlagClearsTheBusyFlag) {
    turn(QN_MSG_PLAYER_RESET_FLAG);
    EXPECT_EQ(calls(), (std::vector<std::string>{"player_clear_busy"}));
}

}  // namespace
