// The server list "vg_listview_smb" (a search row, then the servers of the last scan) and the
// share list "vg_listview_share" of one server: their loaders, row templates and drawing,
// their opening under the list title bar, and their taps.
//
//   server tap ─ saved login ──────────────────────────────► share list
//              └ none: anonymous share request ─ 50 ms ────► share list
//                     report 36 ─ failed ─ timer 27 ───────► login screen over it
//   share tap ─ mounted in this run ───────────────────────► explorer "d:\<share>_<ip>\*"
//             └ mount request ─ report 37 ok ─ timer 27 ───► recorded, explorer
//
// Reports arrive on the system message thread; their callbacks only arm timer 27, whose
// callback does the screen work on the GUI thread.
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "app/settings/settings.h"
#include "app/smb/smb.h"
#include "app/smb/smb_private.h"
#include "quarn/activity/activity.h"
#include "quarn/device/device.h"
#include "quarn/dialog/dialog.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/pending_ops.h"
#include "quarn/host/host.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "lists/listview/touch_listview.h"
#include "quarn/system/list.h"
#include "quarn/system/timer.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/textview.h"

namespace {

using namespace qn_smb;

constexpr const char* kTag = "qn_smb_listview";
constexpr uint32_t kSoonMs = 50;
constexpr int32_t kIpUnits = 32;
constexpr int32_t kSearchTitleDrop = 15;  // the search row has no address under its title
constexpr uint32_t kRowText = QN_TEXT_STATIC | QN_TEXT_LEFT | QN_TEXT_TOP;  // 37

// These values index both kLists and g_rows, so the order of entries there has to follow them.
enum : int32_t { kServers = 0, kShares = 1 };

struct list_def {
    const char* name;
    const char16_t* key;
};
constexpr list_def kLists[] = {{kServerList, u"smb"}, {kShareList, u"share"}};

// Positions in the row tables below. kCount is the server row's fourth view, not a number of
// entries, and kShareRow has nothing at that index.
enum : int32_t { kCover, kLine, kTitle, kCount };
constexpr qn_settings_row_view kServerRow[] = {
    {"imageview", "listview_smb_iv_cover", 0},
    {"imageview", "listview_smb_iv_line", 0},
    {"textview", "listview_smb_tv_title", kRowText},
    {"textview", "listview_smb_tv_count", kRowText},
};
constexpr qn_settings_row_view kShareRow[] = {
    {"imageview", "listview_share_iv_cover", 0},
    {"imageview", "listview_share_iv_line", 0},
    {"textview", "listview_share_tv_title", kRowText},
};

// The rows of each list's last load, which the drawing and the taps read.
std::mutex g_rows_lock;
// Indexed by kServers and kShares. Access goes through g_rows_lock, and readers get copies of
// rows, never references into the vectors.
std::vector<smb_login> g_rows[2];
// The activity the lists were opened in, for the timer's screen work.
std::atomic<qn_activity*> g_activity{nullptr};

// The context carries the tapped row from a tap to the later steps: the share loader takes its ip
// from here, and open_mounted takes the share to record and open. The row starts zeroed and is
// terminated after the read, before its texts are used as strings.
smb_login context_row() {
    smb_login row{};
    qn_context_get(SMB_CONTEXT_KEY, &row);
    terminate(row);
    return row;
}

void keep_rows(int32_t list, std::vector<smb_login> rows) {
    std::lock_guard<std::mutex> guard(g_rows_lock);
    g_rows[list] = std::move(rows);
}

// Reads the result file into a temporary list, copies the rows to a vector, fills the view's page
// from that and then keeps the vector for drawing and taps. The readers' return codes are not
// needed: without a result file the server list still has its search row, and the share list is
// empty.
int32_t load(int32_t list, qn_touch_listview* v, qn_list** slot, int32_t* total) {
    if (!v) return -1;
    // The temporary list belongs to this function alone; the deleter destroys it on every way out.
    std::unique_ptr<qn_list, void (*)(qn_list*)> rows(
        qn_list_create(16, int32_t(sizeof(smb_login)), 64), [](qn_list* l) { qn_list_destroy(l); });
    if (!rows) return -1;
    if (list == kServers)
        smb_server_rows_load(rows.get());
    else
        smb_share_rows_load(rows.get(), context_row().ip);
    std::vector<smb_login> copy;
    for (int32_t i = 0; i < qn_list_get_count(rows.get()); ++i)
        copy.push_back(*static_cast<const smb_login*>(qn_list_get(rows.get(), i)));
    // This has to come before keep_rows, which moves the vector away and leaves nothing here to
    // fill the page from.
    const int32_t count = qn_settings_fill_record_page(v, slot, copy.data(), int32_t(copy.size()),
                                                       int32_t(sizeof(smb_login)), total);
    keep_rows(list, std::move(copy));
    return count;
}

int32_t load_servers(qn_touch_listview* v, qn_list** slot, int32_t, int32_t* total) {
    return load(kServers, v, slot, total);
}

int32_t load_shares(qn_touch_listview* v, qn_list** slot, int32_t, int32_t* total) {
    return load(kShares, v, slot, total);
}

// ---- Drawing --------------------------------------------------------------------------------

void draw_text(qn_listview* lv, wmt_view* layer, qn_canvas* canvas, const char* view,
               const char* utf8, int32_t units, int32_t top) {
    // The smaller of the two sizes limits the conversion, so a caller's units can shorten the text
    // but not overrun the buffer.
    char16_t text[SMB_TEXT_BYTES] = {};
    qn_utf8_to_utf16(utf8, text, units < SMB_TEXT_BYTES ? units : SMB_TEXT_BYTES);
    qn_settings_draw_row_text_at(layer, canvas, qn_settings_row_template(lv, view), text, top, 0, 0);
}

// Row 0 is the search row: it takes cover picture 0 instead of 1, its title sits 15 pixels lower
// and it has no address line. A row that a reload has removed in the meantime is simply not drawn.
void draw_server(qn_listview* lv, wmt_view* layer, qn_canvas* canvas, int32_t n) {
    smb_login row;
    if (!qn_smb_row(kServers, n, &row)) return;
    // Two positions are needed: the pictures take y, which includes the canvas origin, while the
    // text helper is given top, measured from the start of the list.
    const int32_t top = n * lv->row_height;
    const int32_t y = canvas->origin_y + top;
    qn_settings_draw_row_picture(canvas, qn_settings_row_template(lv, kServerRow[kCover].name),
                                 n == 0 ? 0 : 1, y);
    qn_settings_draw_row_picture(canvas, qn_settings_row_template(lv, kServerRow[kLine].name), 0, y);
    draw_text(lv, layer, canvas, kServerRow[kTitle].name, row.name, SMB_TEXT_BYTES,
              n == 0 ? top + kSearchTitleDrop : top);
    if (n != 0) draw_text(lv, layer, canvas, kServerRow[kCount].name, row.ip, kIpUnits + 1, top);
}

void draw_share(qn_listview* lv, wmt_view* layer, qn_canvas* canvas, int32_t n) {
    smb_login row;
    if (!qn_smb_row(kShares, n, &row)) return;
    const int32_t top = n * lv->row_height;
    const int32_t y = canvas->origin_y + top;
    qn_settings_draw_row_picture(canvas, qn_settings_row_template(lv, kShareRow[kCover].name), 0, y);
    qn_settings_draw_row_picture(canvas, qn_settings_row_template(lv, kShareRow[kLine].name), 0, y);
    draw_text(lv, layer, canvas, kShareRow[kTitle].name, row.name, SMB_TEXT_BYTES, top);
}

int32_t bind_servers(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* rect) {
    return qn_settings_bind_visible_rows(layer, view, canvas, rect, qn_smb_row_count(kServers),
                                         draw_server);
}

int32_t bind_shares(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* rect) {
    return qn_settings_bind_visible_rows(layer, view, canvas, rect, qn_smb_row_count(kShares),
                                         draw_share);
}

int32_t setup_servers(qn_touch_listview* v) {
    return qn_settings_setup_row_views(v, kServerRow, int32_t(std::size(kServerRow)), bind_servers);
}

int32_t setup_shares(qn_touch_listview* v) {
    return qn_settings_setup_row_views(v, kShareRow, int32_t(std::size(kShareRow)), bind_shares);
}

// ---- Timer 27 and the report callbacks ------------------------------------------------------

void arm(qn_timer_callback job) { qn_timer_set(SMB_TIMER, kSoonMs, job, nullptr); }

// The scan is over: its held dialog goes and the list shows the servers found.
void reopen_servers(intptr_t, void*) {
    // All jobs share the one timer id, so each job kills the timer before its screen work;
    // otherwise a further tick could run the same job again.
    qn_timer_kill(SMB_TIMER);
    qn_touch_dialog* searching = nullptr;
    // The dialog was set to stay open when it was created, so it is closed explicitly here before
    // the list is rebuilt.
    if (qn_touch_dialog_find("search", &searching) == 1)
        qn_touch_dialog_control(searching, QN_DIALOG_CTRL_CLOSE);
    smb_open_server_list(g_activity.load());
}

void open_shares(intptr_t, void*) {
    qn_timer_kill(SMB_TIMER);
    smb_open_share_list(g_activity.load());
}

void open_login(intptr_t, void*) {
    qn_timer_kill(SMB_TIMER);
    qn_smb_login_create(g_activity.load(), "orlo_smb_login", 0);
}

void open_mounted(intptr_t, void*) {
    qn_timer_kill(SMB_TIMER);
    const smb_login row = context_row();
    // Recording comes before opening, so that the next tap on this share finds it in
    // smb_list_has_share and goes to the explorer without another mount request.
    smb_list_add_share(&row);
    open_explorer(g_activity.load(), row);
}

int32_t scan_callback(void*, void*) {
    qn_message_thread_clear_callback(kScanReport);
    arm(reopen_servers);
    return 0;
}

int32_t share_callback(void*, void*) {
    qn_log_debug(kTag, "smb_get_share_callback\n");
    qn_message_thread_clear_callback(kShareReport);
    // The state decides which screen follows. A nonzero state opens the share list again, which
    // rereads the result file; zero brings up the login screen.
    arm(qn_message_thread_req_state(1, kShareSlot) ? open_shares : open_login);
    return 0;
}

int32_t mount_callback(void*, void*) {
    qn_log_debug(kTag, "smb_mount_callback\n");
    qn_message_thread_clear_callback(kMountReport);
    // A zero state arms nothing, so the share list stays as it is and the share is not recorded.
    if (qn_message_thread_req_state(1, kMountSlot)) arm(open_mounted);
    return 0;
}

// The first argument selects what is asked: 0 here for a request still under way, 1 in the report
// callbacks for its outcome.
bool pending(int32_t slot) { return qn_message_thread_req_state(0, slot) == 1; }

// The search dialog stays until the scan's report reopens the list.
void hold_open(qn_touch_dialog* d, void*) { qn_touch_dialog_control(d, QN_DIALOG_CTRL_KEEP_OPEN, 1); }

void search(qn_activity* a) {
    // A tap during a running scan starts neither a second scan nor a second dialog.
    if (pending(kScanSlot)) return;
    system_if_smb_list();
    qn_touch_dialog_callbacks c{};
    c.on_create = hold_open;
    qn_touch_dialog_show_ex("search", 0, a, 0, &c);
    qn_message_thread_set_callback(scan_callback, nullptr, nullptr, kScanReport);
}

// ---- Taps and life ------------------------------------------------------------------------

int32_t on_click(int32_t list, qn_view* group, wmt_view* layer) {
    qn_listview* lv = nullptr;
    const int32_t row = qn_settings_touched_row(group, layer, qn_smb_row_count(list), &lv);
    // A negative row means that the touch hit no usable row; lv is used only past this point.
    if (row < 0) return 1;
    return list == kServers ? qn_smb_server_tap(lv->activity, row) : qn_smb_share_tap(lv->activity, row);
}

int32_t on_server_click(qn_view* group, wmt_view* layer, wmt_event*) { return on_click(kServers, group, layer); }
int32_t on_share_click(qn_view* group, wmt_view* layer, wmt_event*) { return on_click(kShares, group, layer); }

// Clears the report's entry only while it still holds the given callback, so a callback that
// someone else has registered there since stays in place.
void drop_callback(int32_t row, qn_message_callback mine) {
    qn_message_callback_entry e{};
    if (qn_message_thread_get_callback(row, &e) && e.callback == mine) qn_message_thread_clear_callback(row);
}

// The server list goes with its timer and the reports it waited for.
void servers_destroyed(qn_listview*) {
    if (qn_timer_exists(SMB_TIMER)) qn_timer_kill(SMB_TIMER);
    drop_callback(kScanReport, scan_callback);
    drop_callback(kShareReport, share_callback);
}

void shares_destroyed(qn_listview*) { drop_callback(kMountReport, mount_callback); }

// Always built anew, so that the list shows the newest result file.
void open_list(qn_activity* a, int32_t list) {
    if (!a) return;
    // The timer jobs receive no activity of their own and read it from here.
    g_activity = a;
    const list_def& d = kLists[list];
    qn_listview* old = nullptr;
    qn_activity_find_listview(a, d.name, &old);
    if (old) qn_listview_destroy(old);
    // The list is looked up again after the destroy, and a new one is created only if none is live
    // under that name.
    if (!qn_activity_find_live(a, d.name)) qn_listview_create(a, d.name, d.key);
}

int32_t open_by_name(qn_activity* a, const char*) {
    smb_open_server_list(a);
    return 1;
}

}  // namespace

namespace qn_smb {

void open_explorer(qn_activity* a, const smb_login& share) {
    char16_t key[SMB_TEXT_BYTES];
    // The key is refused for an ip that is not dotted IPv4, for a share name that is not plain, or
    // when the path does not fit; then no explorer opens.
    if (!a || smb_explorer_key(&share, key, SMB_TEXT_BYTES) != 0) return;
    qn_listview_create(a, "vg_listview_explorer", key);
}

}  // namespace qn_smb

int32_t qn_smb_row_count(int32_t list) {
    if (list != kServers && list != kShares) return 0;
    std::lock_guard<std::mutex> guard(g_rows_lock);
    return int32_t(g_rows[list].size());
}

// Copies the row under the lock, so a reload may replace the vector while the caller still works
// with its copy. A bad list or row number returns 0 and leaves out untouched.
int32_t qn_smb_row(int32_t list, int32_t row, smb_login* out) {
    if (!out || (list != kServers && list != kShares)) return 0;
    std::lock_guard<std::mutex> guard(g_rows_lock);
    if (row < 0 || row >= int32_t(g_rows[list].size())) return 0;
    *out = g_rows[list][size_t(row)];
    return 1;
}

int32_t qn_smb_server_tap(qn_activity* a, int32_t n) {
    smb_login row;
    if (!a || !qn_smb_row(kServers, n, &row)) return 1;
    if (n == 0) {
        search(a);
        return 1;
    }
    // This check comes before the context is written, so the context keeps naming the server that
    // the running request is for.
    if (pending(kShareSlot)) return 1;
    // The row has to be in the context before the share list opens, because load_shares takes the
    // ip from there.
    qn_context_set(SMB_CONTEXT_KEY, &row);
    if (smb_list_has_login(&row)) {
        smb_open_share_list(a);
        return 1;
    }
    g_activity = a;
    // Empty user and password make the request anonymous. The share list opens after 50 ms without
    // waiting for the answer; when the report comes, share_callback arms the timer again, for a
    // fresh share list or for the login screen.
    system_if_smb_get_share(row.ip, "", "");
    qn_message_thread_set_callback(share_callback, nullptr, nullptr, kShareReport);
    arm(open_shares);
    return 1;
}

int32_t qn_smb_share_tap(qn_activity* a, int32_t n) {
    smb_login row;
    if (!a || !qn_smb_row(kShares, n, &row)) return 1;
    if (smb_list_has_share(&row)) {
        open_explorer(a, row);
        return 1;
    }
    // The login starts zeroed, so user and password are empty strings if the lookup fills in
    // nothing, and the mount is then requested without credentials.
    smb_login login{};
    smb_list_find_login(&row, &login);
    if (pending(kMountSlot)) return 1;
    // open_mounted reads this row back once the mount is reported, so it is written only after the
    // pending check has let the tap through.
    qn_context_set(SMB_CONTEXT_KEY, &row);
    g_activity = a;
    system_if_smb_mount(row.ip, login.user, login.password, row.name, "");
    std::memset(&login, 0, sizeof login);
    qn_message_thread_set_callback(mount_callback, nullptr, nullptr, kMountReport);
    return 1;
}

void smb_open_server_list(qn_activity* a) { open_list(a, kServers); }

void smb_open_share_list(qn_activity* a) { open_list(a, kShares); }

// Ties each list name to its loader, row setup, drawing, tap and destroy functions. The lists are
// created by name alone, so this has to run before either is opened. The screen name "smb" leads
// to the server list.
void qn_smb_install(void) {
    qn_listview_fill_desc(kServerList, load_servers, servers_destroyed);
    qn_listview_fill_desc_rows(kServerList, setup_servers, bind_servers, on_server_click);
    qn_listview_fill_desc(kShareList, load_shares, shares_destroyed);
    qn_listview_fill_desc_rows(kShareList, setup_shares, bind_shares, on_share_click);
    qn_settings_register_screen("smb", open_by_name);
}
