// The DNS screen's keyboard: the digit page only (the keys that lead to the letter pages and to
// the symbol page are greyed), editing the screen's address; its done key confirms.
#include "app/net_settings/dns_keyboard.h"

#include <cstdio>

#include "app/net_settings/net_settings.h"
#include "app/text_entry/text_entry.h"
#include "quarn/layout/layout.h"

namespace {

constexpr int32_t kDigitPage = 2;
constexpr int32_t kLetterAndSymbolKeysOff = 17;

// The done key knows no record: it is the user data of the current activity's screen.
void done(int32_t) {
    qn_activity* a = qn_activity_mng_current();
    qn_view* group =
        a && a->layout ? qn_layout_find_view(a->layout, "vg_dns_set_orlo", QN_LAYOUT_KIND_VIEWGROUP)
                       : nullptr;
    if (group && group->user_data) qn_dns_set_confirm(static_cast<qn_dns_set*>(group->user_data));
}

}  // namespace

void qn_dns_keyboard_open(qn_dns_set* s) {
    qn_keyboard_desc desc{};
    std::snprintf(desc.text_view, sizeof desc.text_view, "%s", "dns_set_tv_val");
    std::snprintf(desc.view_group, sizeof desc.view_group, "%s", "vg_dns_set_orlo");
    std::snprintf(desc.cursor, sizeof desc.cursor, "%s", "dns_set_iv_cursor");
    desc.text = s->address;
    desc.done = done;
    desc.page = kDigitPage;
    desc.flags = kLetterAndSymbolKeysOff;
    qn_keyboard_create(s->activity, "orlo_keyboard", &desc);
}

void qn_dns_keyboard_close(qn_dns_set* s) { qn_keyboard_close(s->activity); }
