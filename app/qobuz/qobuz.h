// The Qobuz account on the application side: saved and in-memory logins, the session kept in the
// system record, playback addresses for the player, the track-information lines and the cached
// picture lookup. Also the line records of the track-information lists, which the Tidal account
// fills too. Answers: 0 done, -1 not logged in or a bad argument, -2 refused.
#pragma once

#include <cstdint>

#include "musicdb/media_record.h"
#include "musicdb/music_db_read.h"  // qn_info_record
#include "online/cache/cache.h"
#include "online/model/model.h"

struct qn_list;
struct qn_font;

// One line of a track-information list (a qn_list of 524-byte items, appended in display order).
enum : int32_t {
    QN_INFO_HEADING = 0,  // a contributor role
    QN_INFO_ENTRY = 1,    // a name under it
    QN_INFO_SECTION = 2,  // a section title
    QN_INFO_VALUE = 3,    // a value line
};
struct qn_info_line {
    char16_t text[260];  // NUL-terminated
    int32_t kind;
};
static_assert(sizeof(qn_info_line) == 524, "one information line is 524 bytes");

// Saved logins: "z:\qobuz_info", 260 bytes of user name and 260 of password. Reading leaves the
// buffers (at least 260 bytes each) as they are when the file can't be opened.
void qn_qobuz_read_login_info(char* user, char* password);
void qn_qobuz_write_login_info(const char* user, const char* password);
// The in-memory login fields the next login request uses.
void qn_qobuz_set_login_info(const char* user, const char* password);
void qn_qobuz_get_login_info(char* user, char* password);

// 0 logged in, -2 refused; `status` (may be null) gets the HTTP status or the service's
// subStatus.
int32_t qn_qobuz_login(const char* user, const char* password, int32_t* status);
// -1 without a session; else the logout request's result. The session ends either way.
int32_t qn_qobuz_logout(void);
int32_t qn_qobuz_is_logged_in(void);
// Copies the token, without a terminator, into a zeroed buffer of at least 128 bytes (at most
// 127 bytes are written). -1 for a null buffer; logged out: 0, the buffer untouched.
int32_t qn_qobuz_get_user_auth_token(char* destination);
// The session's login name (a copy that stays valid until this thread's next call), null when
// logged out.
const char* qn_qobuz_get_login_name(void);

// The playback address of `record` (path: the Qobuz track id) into `url` (1024 units). 0 with
// the address and the record's format fields set; -1 otherwise (a notice is posted).
int32_t qn_qobuz_get_stream_url(qn_media_record* record, char16_t* url);
// Appends the description, performers and release lines of the track's information row.
int32_t qn_qobuz_get_track_info(int32_t track_id, qn_list* lines);
// The cached picture of exactly this size (the caller deletes it), or null.
qobuz_image* qn_qobuz_cache_find_image(qobuz_cache* cache, const char* uuid, int32_t width,
                                       int32_t height);

// Information lines of a Qobuz track: "Description : ", "Performers : ", "Released_at : "
// sections, wrapped to 340 pixels in the GUI's font 0.
void qn_qobuz_description_lines(const qn_info_record* record, qn_list* lines);
// Appends `text` as value lines no wider than `width` pixels in `font` (sized 16 plus the
// settings' font offset). 0, or -1 for an empty text.
int32_t qn_info_wrap_text(qn_font* font, const char16_t* text, int32_t width, qn_list* lines);
