// List messages carry their list name as a heap copy that the GUI handler frees: a pointer into
// the poster's own buffers could be reused by its next request before the GUI thread reads it.
#include <cstring>

#include "quarn/guiservices/gui_msg.h"
#include "quarn/host/host.h"

int32_t qn_post_list_message(int32_t code, const char* list_name, int32_t wparam) {
    char* copy = nullptr;
    if (list_name) {
        const size_t n = std::strlen(list_name) + 1;
        copy = static_cast<char*>(qn_malloc(n));
        if (!copy) return -1;
        std::memcpy(copy, list_name, n);
    }
    const int32_t r = qn_gui_post_message_ex(code, reinterpret_cast<intptr_t>(copy), wparam);
    if (r != 0) qn_free(copy);  // nothing queued: nobody else will free it
    return r;
}
