// The Tidal account on the application side: saved and in-memory logins, the session and the
// subscription kept in the system record, playback addresses for the player, the contributors
// of a track and the cached picture lookup. Answers: 0 done, -1 not logged in or a bad
// argument, -2 refused.
#pragma once

#include <cstdint>

#include "app/qobuz/qobuz.h"

// Saved logins: "z:\tidal_info" (two 260-byte fields), as for Qobuz.
void qn_tidal_read_login_info(char* user, char* password);
void qn_tidal_write_login_info(const char* user, const char* password);
void qn_tidal_set_login_info(const char* user, const char* password);
void qn_tidal_get_login_info(char* user, char* password);

// 0 with a session and a subscription; -2 refused, or logged in without a subscription (the
// session is kept, addresses are refused until a later login).
int32_t qn_tidal_login(const char* user, const char* password, int32_t* status);
int32_t qn_tidal_logout(void);
int32_t qn_tidal_is_logged_in(void);
// Copies the session id, without a terminator, into a zeroed buffer of at least 64 bytes (at
// most 63 bytes are written). -1 for a null buffer; logged out: 0, the buffer untouched.
int32_t qn_tidal_get_session_id(char* destination);
int32_t qn_tidal_get_user_id(void);  // 0 when logged out

// The playback address of `record` (id: the Tidal track id; quality 0..3) into `url` (1024
// units), the quality capped by the subscription. 0, or -1 (a notice is posted).
int32_t qn_tidal_get_stream_url(qn_media_record* record, char16_t* url);
// Contributors grouped under their roles: heading lines and entry lines. 0; 1 when the service
// gave no answer; -1 when the answer could not be walked.
int32_t qn_tidal_get_track_info(int32_t track_id, qn_list* lines);
tidal_image* qn_tidal_cache_find_image(tidal_cache* cache, const char* uuid, int32_t width,
                                       int32_t height);

// Shutdown: both services' logouts, each bounded to a few seconds.
void qn_streaming_logout_at_shutdown(void);

// Opens the streaming track information list ("tidal_play_info" or "qobuz_play_info") of the
// record in context item 9.
struct qn_activity;
void qn_tidal_play_info_open(qn_activity* activity, const char* name);
