// The Tidal account: logins and logouts on the request thread, session and subscription in the
// system record (both under the accounts' lock), addresses for the player and the contributors
// of a track for the information list.
#include <strings.h>

#include <cstring>
#include <string>

#include "app/qobuz/accounts.h"
#include "app/qobuz/qobuz_private.h"
#include "app/tidal_search/tidal_search.h"
#include "online/http/http.h"
#include "online/stream/stream.h"
#include "quarn/guiservices/system_record.h"
#include "quarn/host/host.h"

namespace {

constexpr int32_t kShutdownRequestSeconds = 3;

// Owns its strings, so it stays valid after the accounts' lock is released and another thread
// deletes the session. The defaults are the logged-out answer: not present, user id 0, empty
// texts.
struct session_copy {
    bool present = false;
    // Can be false while `present` is true: a login whose subscription request failed keeps its
    // session.
    bool subscribed = false;
    std::string session_id;
    int32_t user_id = 0;
    std::string highest;  // the subscription's highest sound quality
    // Tells a subscription that names no quality from one that names an empty text, as `highest`
    // is empty in both cases.
    bool highest_set = false;
};

// The one place where the queries below read the shared session. The lock covers only the copying,
// so callers can make their slow requests without holding it.
session_copy copy_session() {
    session_copy c;
    std::lock_guard<std::mutex> hold(accounts_lock());
    qn_system* sys = accounts_system();
    const auto* s = sys ? static_cast<const tidal_session*>(sys->tidal_session) : nullptr;
    // A missing system record and a missing session look the same to callers: nothing present.
    if (s == nullptr) return c;
    c.present = true;
    // A std::string may not be built from a null pointer, so a missing id becomes an empty one.
    c.session_id = s->sessionId ? s->sessionId : "";
    c.user_id = s->userId;
    const auto* sub = static_cast<const tidal_subscription*>(sys->tidal_subscription);
    if (sub != nullptr) {
        c.subscribed = true;
        c.highest_set = sub->highestSoundQuality != nullptr;
        c.highest = c.highest_set ? sub->highestSoundQuality : "";
    }
    return c;
}

// Stores a new session (and drops the subscription of the one it replaces). False without a
// system record, the session then deleted.
bool keep_session(tidal_session* session) {
    // Starts as the new session, so that without a system record the delete at the end removes
    // that one. After a swap it holds the replaced session instead.
    void* old_session = session;
    void* old_subscription = nullptr;
    bool kept = false;
    {
        std::lock_guard<std::mutex> hold(accounts_lock());
        if (qn_system* sys = accounts_system()) {
            old_session = sys->tidal_session;
            old_subscription = sys->tidal_subscription;
            sys->tidal_session = session;
            // The old subscription belongs to the replaced session; the new one has none until
            // keep_subscription stores it.
            sys->tidal_subscription = nullptr;
            kept = true;
        }
    }
    // Deleted after the lock is released; by then the record no longer points to either object.
    obj_delete(old_session);
    obj_delete(old_subscription);
    return kept;
}

// The subscription joins the session it was asked for; a session replaced meanwhile makes it
// void.
void keep_subscription(const tidal_session* session, tidal_subscription* subscription) {
    // The same scheme as in keep_session: unless the swap happens, the object to delete is the new
    // subscription itself.
    void* old = subscription;
    {
        std::lock_guard<std::mutex> hold(accounts_lock());
        qn_system* sys = accounts_system();
        // If a logout came during the subscription request, the record holds null here, the test
        // fails and the late subscription is deleted.
        if (sys != nullptr && sys->tidal_session == session) {
            old = sys->tidal_subscription;
            sys->tidal_subscription = subscription;
        }
    }
    obj_delete(old);
}

// Everything outside 0 to 2 gives "HI_RES", so 3 does, and so would a negative value.
const char* quality_name(int32_t quality) {
    switch (quality) {
    case 0:
        return "LOW";
    case 1:
        return "HIGH";
    case 2:
        return "LOSSLESS";
    default:
        return "HI_RES";
    }
}

// Ignores case, so "flac" and "FLAC" both give 5. A null or other codec gives 0.
uint16_t format_of_codec(const char* codec) {
    if (codec == nullptr) return 0;
    if (strcasecmp(codec, "FLAC") == 0) return 5;
    if (strcasecmp(codec, "AAC") == 0) return 8;
    return 0;
}

void append_text(qn_list* lines, int32_t kind, const char* text) {
    const std::u16string wide = info_utf16(text);
    info_line_append(lines, kind, wide.data(), wide.size());
}

}  // namespace

ACCOUNT_LOGIN_INFO_CALLS(qn_tidal, ACCOUNT_TIDAL)

int32_t qn_tidal_login(const char* user, const char* password, int32_t* status) {
    tidal_session* session = tidal_login(user, password, status);
    qn_log_debug("tidal", "\n error code = %d\n", status ? *status : 0);
    // Nothing has been stored yet, so a refused login leaves an earlier session in place.
    if (session == nullptr) return -2;
    // Copied before the session is shared: a logout on another thread may delete it at once.
    const std::string session_id = session->sessionId ? session->sessionId : "";
    const int32_t user_id = session->userId;
    // The session belongs to keep_session from here on, also when it fails: it has then deleted
    // it, and a delete here would be a second one.
    if (!keep_session(session)) return -2;
    // Kept apart from the caller's `status`, which goes on telling the result of the login itself.
    int32_t local = 0;
    tidal_subscription* subscription =
        tidal_get_user_subscription(session_id.c_str(), user_id, &local);
    // The session stays stored although the answer is -2: qn_tidal_is_logged_in then gives 1,
    // while qn_tidal_get_stream_url refuses.
    if (subscription == nullptr) {
        qn_log_error("tidal", "tidal get subscription err code =%d\n", local);
        return -2;
    }
    keep_subscription(session, subscription);
    return 0;
}

// Takes both objects out of the record under the lock and sends the request afterwards. A second
// logout meanwhile finds no session and answers -1, and the request does not hold up other users
// of the lock.
int32_t qn_tidal_logout(void) {
    tidal_session* session = nullptr;
    void* subscription = nullptr;
    {
        std::lock_guard<std::mutex> hold(accounts_lock());
        qn_system* sys = accounts_system();
        if (sys == nullptr || sys->tidal_session == nullptr) return -1;
        session = static_cast<tidal_session*>(sys->tidal_session);
        subscription = sys->tidal_subscription;
        sys->tidal_session = sys->tidal_subscription = nullptr;
    }
    // Must come before the deletes, since the request reads the session's id. The local login is
    // gone whatever the service answers.
    const int32_t result = tidal_logout(session->sessionId, nullptr);
    obj_delete(session);
    obj_delete(subscription);
    return result;
}

// Looks at the session alone; a login without a subscription counts as logged in.
int32_t qn_tidal_is_logged_in(void) { return copy_session().present ? 1 : 0; }

int32_t qn_tidal_get_session_id(char* destination) {
    if (destination == nullptr) return -1;
    const session_copy s = copy_session();
    if (s.present) account_copy_unterminated(destination, s.session_id.c_str(), 63);
    return 0;
}

int32_t qn_tidal_get_user_id(void) { return copy_session().user_id; }

int32_t qn_tidal_get_stream_url(qn_media_record* record, char16_t* url) {
    if (record == nullptr || url == nullptr) return -1;
    const session_copy s = copy_session();
    if (!s.present || !s.subscribed) return -1;
    // The subscription caps the quality unless it allows lossless.
    const char* quality = quality_name(record->quality);
    // With "HIGH" as the highest quality, a record of quality 3 is requested as "HIGH"; with
    // "LOSSLESS" it stays "HI_RES". The pointer leads into `s`, which must live until the request
    // is done.
    if (s.highest_set && s.highest != "LOSSLESS") quality = s.highest.c_str();
    int32_t status = 0;
    tidal_playback* answer = tidal_get_playback_from_track_by_urlpostpaywall(
        s.session_id.c_str(), quality, record->id, &status);
    // A missing answer is passed on as a null address, so both kinds of failure take this path.
    // The record's format and `url` are still untouched then.
    if (!account_address_usable(answer ? answer->url : nullptr, status)) {
        obj_delete(answer);
        return -1;
    }
    record->format = format_of_codec(answer->codec);
    // The address belongs to the answer, so it is written out before the answer is deleted.
    account_write_url(answer->url, url);
    obj_delete(answer);
    return 0;
}

int32_t qn_tidal_get_track_info(int32_t track_id, qn_list* lines) {
    tidal_paged_list* answer = tidal_get_track_contributors("US", track_id, 300, 0, nullptr);
    if (answer == nullptr) return 1;
    // A missing item list and a failed iterator both end as null and give -1 below.
    auto* it = answer->items
                   ? static_cast<obj_iterator*>(obj_new(&obj_iterator_class, answer->items->head))
                   : nullptr;
    if (it == nullptr) {
        obj_delete(answer);
        return -1;
    }
    // Starts empty, so contributors without a role at the beginning get no heading.
    std::string role;
    for (void* item = it->next(it); item != nullptr; item = it->next(it)) {
        // An item of another class is logged and left out; the rest of the list is still shown.
        if (!obj_is_a(item, &tidal_contributor_class)) {
            qn_log_error("tidal", "Wrong track!\n");
            continue;
        }
        const auto* c = static_cast<const tidal_contributor*>(item);
        const std::string this_role = c->role ? c->role : "";
        // A heading is written only where the role changes: roles A, A, B give heading A, two
        // entries, heading B, one entry. A role that comes back later gets a second heading, so
        // the grouping rests on the order of the answer.
        if (this_role != role) {
            role = this_role;
            append_text(lines, QN_INFO_HEADING, role.c_str());
        }
        append_text(lines, QN_INFO_ENTRY, c->name);
    }
    // The iterator was made on the answer's list, so it goes first.
    obj_delete(it);
    obj_delete(answer);
    return 0;
}

tidal_image* qn_tidal_cache_find_image(tidal_cache* cache, const char* uuid, int32_t width,
                                       int32_t height) {
    return account_pick_image<tidal_image>(tidal_cache_get_list(cache, &tidal_image_class, uuid),
                                           width, height);
}

void qn_streaming_logout_at_shutdown(void) {
    // One setting covers both logouts, as they run one after the other on this thread. It is put
    // back to 0 at the end so that it does not stay on the thread.
    http_set_thread_time_limit(kShutdownRequestSeconds);
    qn_tidal_logout();
    qn_qobuz_logout();
    http_set_thread_time_limit(0);
}
