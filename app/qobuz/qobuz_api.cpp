// The Qobuz account: logins and logouts on the request thread, the session in the system
// record, playback addresses for the player and the track-information fill.
#include <cstring>
#include <string>

#include "app/qobuz/accounts.h"
#include "app/qobuz/qobuz_private.h"
#include "online/stream/stream.h"
#include "quarn/guiservices/system_record.h"
#include "quarn/host/host.h"
#include "quarn/system/utf.h"

namespace {

// What a request of this session needs, copied out under the lock.
struct session_copy {
    // Stays false without a system record or a session; the other fields then keep their defaults
    // and must not be used.
    bool present = false;
    std::string token, login;
    int32_t lossy = 0, lossless = 0, hires = 0, hires_purchases = 0;
};

// Holds the accounts lock only while copying, so a caller can run a slow request on its own
// strings while a login or logout on another thread replaces and deletes the session.
session_copy copy_session() {
    session_copy c;
    std::lock_guard<std::mutex> hold(accounts_lock());
    qn_system* sys = accounts_system();
    const auto* s = sys ? static_cast<const qobuz_session*>(sys->qobuz_session) : nullptr;
    if (s == nullptr) return c;
    c.present = true;
    // A null text becomes an empty one, because a std::string can't be assigned from a null
    // pointer.
    c.token = s->user_auth_token ? s->user_auth_token : "";
    c.login = s->login ? s->login : "";
    c.lossy = s->lossy_streaming;
    c.lossless = s->lossless_streaming;
    c.hires = s->hires_streaming;
    c.hires_purchases = s->hires_purchases_streaming;
    return c;
}

// The last right that holds wins, so a hi-res account streams "27".
const char* format_for(const session_copy& s) {
    // Also the answer when no right is 1. With lossless and hires_purchases at 1 and hires at 0,
    // "6" is set first and "7" replaces it.
    const char* format = "5";
    if (s.lossy == 1) format = "5";
    if (s.lossless == 1) format = "6";
    if (s.hires_purchases == 1) format = "7";
    if (s.hires == 1) format = "27";
    return format;
}

// Looks for a part of the text, so "audio/flac" gives 5 and "audio/mpeg" gives 1; null or another
// type gives 0.
uint16_t format_of_mime(const char* mime) {
    if (mime == nullptr) return 0;
    if (std::strstr(mime, "flac")) return 5;
    if (std::strstr(mime, "mpeg")) return 1;
    return 0;
}

// The album's description from the service, when the stored row has none.
char* album_description(const std::string& token, const char* album_id) {
    if (album_id == nullptr) return nullptr;
    void* answer = qobuz_get_tracks_from_album(token.c_str(), "US", album_id, 0, 0, nullptr);
    char* found = nullptr;
    const obj_list* items = nullptr;
    // The answer comes untyped, so its class is checked before the cast; with another class
    // `items` stays null and the loop doesn't run.
    if (answer && obj_is_a(answer, &qobuz_paged_list_class))
        items = static_cast<qobuz_paged_list*>(answer)->items;
    for (uint32_t i = 0; items && i < items->count; ++i) {
        auto* item = const_cast<obj_list*>(items)->get(const_cast<obj_list*>(items), i);
        if (!obj_is_a(item, &qobuz_track_class)) {
            qn_log_error("qobuz", "Wrong track!\n");
            continue;
        }
        const auto* track = static_cast<const qobuz_track*>(item);
        const char* text = track->album ? track->album->description : nullptr;
        if (text != nullptr) {
            const size_t n = std::strlen(text);
            // The text belongs to the answer deleted below, so the caller gets its own copy,
            // terminator included, to release with qn_free.
            found = static_cast<char*>(qn_malloc(n + 1));
            if (found) std::memcpy(found, text, n + 1);
        }
        // The first real track settles it, with or without a description, since the request was
        // for a single album.
        break;
    }
    obj_delete(answer);
    return found;
}

}  // namespace

ACCOUNT_LOGIN_INFO_CALLS(qn_qobuz, ACCOUNT_QOBUZ)

int32_t qn_qobuz_login(const char* user, const char* password, int32_t* status) {
    // The request runs before the lock is taken, so other threads can still copy the old session
    // meanwhile.
    qobuz_session* session = qobuz_login(user, password, status);
    if (session == nullptr) return -2;
    void* old = session;  // without a system record there is nowhere to keep it
    bool kept = false;
    {
        std::lock_guard<std::mutex> hold(accounts_lock());
        if (qn_system* sys = accounts_system()) {
            old = sys->qobuz_session;
            sys->qobuz_session = session;
            kept = true;
        }
    }
    // Deletes the replaced session, or the new one when it could not be kept. Once the lock is
    // released no reader can reach it through the system record.
    obj_delete(old);
    return kept ? 0 : -2;
}

// Detaches the session under the lock before the request goes out. Other calls therefore see a
// logged-out account at once, even if the request fails, and a second logout gets -1 instead of
// deleting the same object again.
int32_t qn_qobuz_logout(void) {
    qobuz_session* session = nullptr;
    {
        std::lock_guard<std::mutex> hold(accounts_lock());
        qn_system* sys = accounts_system();
        if (sys == nullptr || sys->qobuz_session == nullptr) return -1;
        session = static_cast<qobuz_session*>(sys->qobuz_session);
        sys->qobuz_session = nullptr;
    }
    const int32_t result = qobuz_logout(session->user_auth_token, nullptr);
    obj_delete(session);
    return result;
}

// Tells only whether a session is held; the service is not asked.
int32_t qn_qobuz_is_logged_in(void) { return copy_session().present ? 1 : 0; }

int32_t qn_qobuz_get_user_auth_token(char* destination) {
    if (destination == nullptr) return -1;
    const session_copy s = copy_session();
    if (s.present) account_copy_unterminated(destination, s.token.c_str(), 127);
    return 0;
}

const char* qn_qobuz_get_login_name(void) {
    // The returned pointer must outlive the local session copy, and a string per thread keeps
    // callers on different threads from overwriting each other's name.
    thread_local std::string name;
    const session_copy s = copy_session();
    if (!s.present) return nullptr;
    name = s.login;
    return name.c_str();
}

int32_t qn_qobuz_get_stream_url(qn_media_record* record, char16_t* url) {
    if (record == nullptr || url == nullptr) return -1;
    const session_copy s = copy_session();
    if (!s.present) return -1;
    char track_id[128] = {};
    // The last byte of the zeroed buffer is held back, so the id stays terminated.
    qn_utf16_to_utf8(record->path, track_id, sizeof track_id - 1);
    int32_t status = 0;
    qobuz_file_url* answer = qobuz_get_file_url(s.token.c_str(), format_for(s), track_id, &status);
    // A missing answer is handled like one without an address, and the record is still unchanged
    // when this returns.
    if (!account_address_usable(answer ? answer->url : nullptr, status)) {
        obj_delete(answer);
        return -1;
    }
    record->bit = answer->bit_depth;
    // A rate of 96.0 becomes 96000; the cast drops any fraction. Likewise a duration of 215
    // becomes an end time of 215000.
    record->sample_rate = int32_t(answer->sampling_rate * 1000.0);
    record->end_time = answer->duration * 1000;
    record->format = format_of_mime(answer->mime_type);
    account_write_url(answer->url, url);
    obj_delete(answer);
    return 0;
}

// Reads the stored row first and asks the service only when its description is null or empty. A
// session is needed even if the row holds everything.
int32_t qn_qobuz_get_track_info(int32_t track_id, qn_list* lines) {
    const session_copy s = copy_session();
    if (!s.present) return -1;
    qn_info_record record{};
    record.id = track_id;
    qn_select_music_db(&record, 0, 0, 0, u"info_table");
    if (record.album_description == nullptr || record.album_description[0] == 0) {
        if (char* text = album_description(s.token, record.album_id)) {
            // An empty stored text is still the record's buffer, so it is released before the
            // pointer is replaced. If the service has no text either, the record stays as it was.
            qn_free(record.album_description);
            record.album_description = text;
        }
    }
    qn_qobuz_description_lines(&record, lines);
    // The record's texts are released here, so the lines have to be built before this point.
    qn_free(record.artists);
    qn_free(record.album_id);
    qn_free(record.album_description);
    return 0;
}

qobuz_image* qn_qobuz_cache_find_image(qobuz_cache* cache, const char* uuid, int32_t width,
                                       int32_t height) {
    return account_pick_image<qobuz_image>(qobuz_cache_get_list(cache, &qobuz_image_class, uuid),
                                           width, height);
}
