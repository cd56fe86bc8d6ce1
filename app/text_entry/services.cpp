// The table through which the text entry reaches the accounts, the request thread, the player
// and the Wi-Fi list, which sit above it.
#include "app/text_entry/text_entry.h"

namespace {

const qn_text_entry_services kNone{};
const qn_text_entry_services* g_services = &kNone;

}  // namespace

void qn_text_entry_set_services(const qn_text_entry_services* services) {
    g_services = services ? services : &kNone;
}

const qn_text_entry_services& qn_text_entry_services_get(void) { return *g_services; }
