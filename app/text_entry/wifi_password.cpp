// The pass phrase of a listed network, "vg_wifi_password_orlo": at least 8 bytes in UTF-8 (so 3
// Chinese characters are enough); then the device connects, the caller learns of it with its
// copy of the row, and the screen closes.
#include "app/text_entry/text_entry_private.h"
#include "quarn/system/utf.h"

namespace {

using namespace qn_text_entry;

// Takes a pass phrase for one network and connects with it. Creating the screen copies the network
// row into the record, shows its name and opens the keyboard. Enter on that first keyboard and a
// tap on yes both lead to connect, which checks the length, starts the connection, calls the
// caller back and destroys the record. Taps find the record in the view's user data, Enter through
// the view group.
constexpr const char* kGroup = "vg_wifi_password_orlo";
constexpr const char* kField = "wifi_password_tv_password";
constexpr const char* kCursor = "wifi_password_iv_cursor";
constexpr const char* kIcon = "wifi_password_iv_code_hide";
// Counted in UTF-8 bytes without the terminator: seven ASCII letters are refused, and so are two
// Chinese characters of 3 bytes each, at 6.
constexpr size_t kShortest = 8;

qn_wifi_password* record_of(qn_view* view) {
    return static_cast<qn_wifi_password*>(view ? view->user_data : nullptr);
}

void connect(qn_wifi_password* s) {
    // Without a callback nothing happens: no connection starts and the screen stays open.
    if (!s->connect) return;
    char pass_phrase[QN_TEXT_ENTRY_UTF8];
    to_utf8(s->password, pass_phrase);
    if (std::char_traits<char>::length(pass_phrase) < kShortest) {
        notice(s->activity, "password_short", kShortNoticeMs);
        return;
    }
    system_if_wifi_connect_ssid(s->network.ssid, pass_phrase);
    // The callback gets a pointer into the record, which the next call frees, so it must copy
    // whatever it wants to keep. The destroy has to stay last.
    s->connect(&s->network);
    qn_wifi_password_destroy(s);
}

void done(int32_t) {
    if (auto* s = static_cast<qn_wifi_password*>(group_record(current_activity(), kGroup))) connect(s);
}

int32_t on_password(qn_view* view, wmt_view*, wmt_event*) {
    qn_wifi_password* s = record_of(view);
    // With a keyboard already open the tap is consumed and changes nothing, so the first keyboard
    // keeps its done callback.
    if (!s || qn_keyboard_find(s->activity)) return 1;
    clear_placeholder(s->activity, kGroup, kField, "password_input");
    // Opened again by a tap, Enter only closes the keyboard.
    open_keyboard(s->activity, kGroup, kField, kCursor, s->password, nullptr);
    return 1;
}

int32_t on_yes(qn_view* view, wmt_view*, wmt_event*) {
    if (qn_wifi_password* s = record_of(view)) connect(s);
    return 1;
}

int32_t on_no(qn_view* view, wmt_view*, wmt_event*) {
    qn_wifi_password_destroy(record_of(view));
    return 1;
}

int32_t on_icon(qn_view* view, wmt_view*, wmt_event*) {
    if (qn_wifi_password* s = record_of(view)) toggle_keyboard_password(s->activity, kGroup, kIcon);
    return 1;
}

void destroy_live(void* record) { qn_wifi_password_destroy(static_cast<qn_wifi_password*>(record)); }

constexpr click_binding kClicks[] = {
    {kField, on_password}, {"wifi_password_tv_yes", on_yes}, {"wifi_password_tv_no", on_no}, {kIcon, on_icon}};
constexpr const char* kElements[] = {"wifi_password_tv_hotspot", kField, "wifi_password_tv_yes",
                                     "wifi_password_tv_no", kIcon};
// The 4 and 5 are the lengths of kClicks and kElements and must change with them.
constexpr screen_def kScreen = {"orlo_wifi_password.view", kGroup, destroy_live, kClicks, 4, kElements, 5};

}  // namespace

qn_wifi_password* qn_wifi_password_create(qn_activity* a, const char* layout,
                                          void (*connect_fn)(qn_wifi_network*),
                                          const qn_wifi_network* network) {
    auto* s = static_cast<qn_wifi_password*>(open_screen(a, layout, kScreen, sizeof(qn_wifi_password)));
    if (!s) return nullptr;
    s->connect = connect_fn;
    if (network) {
        s->network = *network;
        // The name is read as a C string from here on, so a row that fills the whole array still
        // ends. With a null network the zeroed record gives an empty name.
        s->network.ssid[sizeof s->network.ssid - 1] = 0;
    }
    char16_t name[QN_TEXT_ENTRY_CHARS] = {};
    qn_utf8_to_utf16(s->network.ssid, name, QN_TEXT_ENTRY_CHARS);
    set_text(a, kGroup, "wifi_password_tv_hotspot", name);
    set_text(a, kGroup, kField, u"");
    // Only this first keyboard gets done, so its Enter connects.
    open_keyboard(a, kGroup, kField, kCursor, s->password, done);
    return s;
}

int32_t qn_wifi_password_destroy(qn_wifi_password* s) { return close_screen(s); }
