// What the two streaming accounts share: the credentials files, the in-memory login fields, the
// lock over the session slots of the system record, and the hand-over of a playback address.
//
// The slots are replaced by logins and logouts on the request thread while the player, the list
// threads and the GUI read them: every access holds `accounts_lock()`, readers copy the texts
// they need and never keep a pointer into a session past the lock.
#pragma once

#include <cstdint>
#include <mutex>

#include "musicdb/media_record.h"
#include "online/value/value.h"

struct qn_system;

enum account_service : int32_t { ACCOUNT_TIDAL = 0, ACCOUNT_QOBUZ = 1 };

std::mutex& accounts_lock();
// The system record, or null before start-up; callers hold the lock.
qn_system* accounts_system();

void account_read_login_file(account_service service, char* user, char* password);
void account_write_login_file(account_service service, const char* user, const char* password);
void account_set_login(account_service service, const char* user, const char* password);
void account_get_login(account_service service, char* user, char* password);

// The four login-info calls of one service (read and write the file, set and get the fields).
#define ACCOUNT_LOGIN_INFO_CALLS(prefix, service)                            \
    void prefix##_read_login_info(char* user, char* password) {              \
        account_read_login_file(service, user, password);                    \
    }                                                                        \
    void prefix##_write_login_info(const char* user, const char* password) { \
        account_write_login_file(service, user, password);                   \
    }                                                                        \
    void prefix##_set_login_info(const char* user, const char* password) {   \
        account_set_login(service, user, password);                          \
    }                                                                        \
    void prefix##_get_login_info(char* user, char* password) {               \
        account_get_login(service, user, password);                          \
    }

// Copies `text` (null: nothing) without its terminator, at most `room` bytes.
void account_copy_unterminated(char* destination, const char* text, int32_t room);

// Whether an address fits the player's 1024-unit buffer with its terminator (and is UTF-8): 0,
// or -1 after posting the load failure with `status`.
int32_t account_check_url(const char* url, int32_t status);
// Writes a checked address into the buffer.
void account_write_url(const char* url, char16_t* destination);
// Whether an address request gave an address the player can take: false after posting the
// notice its status calls for (no address) or the load failure (one that doesn't fit).
bool account_address_usable(const char* url, int32_t status);
// The notice of a failed address request: 5001-5003 the subscription notice, 200 nothing,
// anything else the load failure.
void account_report_failure(int32_t status);

// Takes images from the front of a looked-up list until one has exactly this size; deletes the
// others and the list. The match (the caller deletes it) or null.
template <typename Image>
Image* account_pick_image(obj_list* list, int32_t width, int32_t height) {
    if (list == nullptr) return nullptr;
    Image* match = nullptr;
    while (match == nullptr && list->count > 0) {
        auto* image = static_cast<Image*>(list->take(list, 0));
        if (image && image->width == width && image->height == height)
            match = image;
        else
            obj_delete(image);
    }
    obj_delete(list);
    return match;
}
