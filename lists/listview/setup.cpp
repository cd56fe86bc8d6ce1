// The per-name set-up: the constant kind number, multi-select word, category key and feature
// bits every list gets from its name at creation, and the row size from its layout's template.
#include <cstdio>
#include <cstring>

#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/listview.h"
#include "lists/listview/operations.h"

namespace {

// Prepares a list in two separate steps. The lookup by name walks a constant table and copies the
// first matching row into the list, then adds two settings that depend on the full name. The
// layout step builds a template name from the list's name, finds that node in the activity's
// layout and takes the row size from it, plus the loader and destroy hook of the descriptor. A
// name without a row goes through the lookup unchanged, while a missing or flat template fails the
// layout step. Feature words are built from bit numbers: bits(0, 1, 6) is 1 + 2 + 64 = 67, bits()
// is 0.
template <typename... B>
constexpr uint32_t bits(B... b) {
    return ((1u << b) | ... | 0u);
}

// Rows are tried from top to bottom and the first match wins, so a general name placed higher
// hides a special one below it. A row's position is not its kind number: position 12 carries kind
// 13, position 13 carries 12, and the bookmark row at position 46 carries 50. Inserting or moving
// rows also shifts positions 25 and 61, which the lookup names directly. An array size larger than
// the rows written here would leave zeroed rows at the end for the lookup to visit.
constexpr qn_listview_setup_row kSetup[QN_LISTVIEW_SETUP_ROWS] = {
    {1, bits(0, 1, 6, 7, 8, 9), "vg_listview_all", 0, "all"},
    {0, bits(1, 6, 7, 8), "vg_listview_main_explorer", 1, ""},
    {1, bits(0, 5, 6, 7, 8, 9), "vg_listview_explorer", 2, ""},
    {0, bits(0, 1, 6, 7, 8, 9), "vg_listview_artist", 3, "artist"},
    {0, bits(0, 1, 6, 7, 8, 9), "vg_listview_album", 4, "album"},
    {0, bits(1, 6, 7, 8, 9), "vg_listview_genre", 5, "genre"},
    {1, bits(0, 2, 5, 6, 7, 8, 9), "vg_listview_collect", 6, "collect"},
    {1, bits(0, 2, 5, 6, 7, 8, 9), "vg_listview_history", 7, "history"},
    {0, bits(2, 6, 7, 8, 9), "vg_listview_m3u", 8, "playlist"},
    {0, bits(0, 5, 6, 7, 8, 9), "vg_listview_m3ulist", 9, ""},
    {0, bits(9, 10), "vg_listview_add_m3u", 10, ""},
    {1, bits(0, 5, 6, 7, 8, 9), "vg_listview_songs_of_a_genre", 11, ""},
    {1, bits(0, 5, 6, 7, 8, 9), "vg_listview_songs_of_an_album_and_a_genre", 13, ""},
    {0, bits(0, 5, 7, 8, 9), "vg_listview_albums_of_a_genre", 12, ""},
    {1, bits(0, 5, 6, 7, 8, 9), "vg_listview_songs_of_an_album", 14, ""},
    {1, bits(0, 5, 6, 7, 8, 9), "vg_listview_songs_of_an_album_and_an_artist", 15, ""},
    {1, bits(0, 5, 6, 7, 8, 9), "vg_listview_songs_of_artist_all", 16, ""},
    {0, bits(0, 5, 7, 8, 9), "vg_listview_albums_of_an_artist", 17, ""},
    {0, bits(0, 5, 9, 10), "vg_listview_cur_songlist", 18, ""},
    {0, bits(0, 5, 9, 10), "vg_listview_check_an_album", 19, ""},
    {0, bits(), "vg_listview_menu", 20, ""},
    {0, bits(7), "vg_listview_mult_menu_orlo", 21, ""},
    {0, bits(1, 2, 5, 7, 8, 9), "vg_listview_tidal_collect", 22, ""},
    {0, bits(6, 7, 8, 9), "vg_listview_tidal_explorer", 23, ""},
    {0, bits(1, 2, 5, 7, 8, 9), "vg_listview_tidal_home", 24, ""},
    {0, bits(0, 5, 6, 7, 8, 9), "vg_listview_tidal_item", 25, ""},
    {0, bits(2, 6, 7, 8), "vg_listview_tidal_record", 26, ""},
    {0, bits(9, 10), "vg_listview_tune_load", 27, ""},
    {0, bits(9, 10), "vg_listview_tune_save", 28, ""},
    {0, bits(7, 10), "vg_listview_bt", 29, ""},
    {0, bits(7, 10), "vg_listview_wifi", 30, ""},
    {0, bits(9), "vg_listview_language", 31, ""},
    {0, bits(7, 10), "vg_listview_sys_set_language", 32, ""},
    {0, bits(7, 10), "vg_listview_firmware_update", 33, ""},
    {0, bits(2, 6, 9, 10), "vg_listview_fm", 34, ""},
    {0, bits(9, 10), "vg_listview_step", 35, ""},
    {0, bits(7, 10), "vg_listview_certificate", 36, ""},
    {0, bits(7, 9, 10), "vg_listview_sys_set", 37, ""},
    {0, bits(7, 9, 10), "vg_listview_play_set", 38, ""},
    {0, bits(9, 10), "vg_listview_main_category", 39, ""},
    {0, bits(9, 10), "vg_listview_main_songlist", 40, ""},
    {0, bits(9, 10), "vg_listview_dac_set", 41, ""},
    {0, bits(0, 7, 8, 9), "vg_listview_main_format", 42, ""},
    {1, bits(0, 2, 5, 6, 7, 8, 9), "vg_listview_songs_of_format", 43, ""},
    {0, bits(5, 9, 10), "vg_listview_theme", 44, ""},
    {0, bits(), "vg_listview_book", 45, ""},
    {0, bits(6, 7, 9, 10), "vg_listview_bookmark", 50, ""},
    {0, bits(5, 7, 9, 10), "vg_listview_main_book", 46, ""},
    {0, bits(5, 6, 7, 9, 10), "vg_listview_book_list", 47, ""},
    {0, bits(5, 6, 7, 9, 10), "vg_listview_book_collect", 48, ""},
    {0, bits(5, 6, 7, 9, 10), "vg_listview_book_recent", 49, ""},
    {0, bits(2, 5, 6, 7, 8, 9), "vg_listview_radio_item", 51, ""},
    // Kept as it has always been spelt: the user-agreement list "vg_listview_eula" matches no
    // row and runs with kind 0 and no features.
    {0, bits(2, 5), "vg_listview_elua", 52, ""},
    {0, bits(5, 10), "vg_listview_tidal_play_info", 53, ""},
    {0, bits(5, 9), "vg_listview_tidal_item##60", 54, ""},
    {0, bits(5, 7, 8, 9, 10), "vg_listview_smb", 55, ""},
    {0, bits(5, 7, 8, 9, 10), "vg_listview_share", 56, ""},
    {0, bits(1, 2, 5, 7, 8, 9), "vg_listview_online_home_t", 57, ""},
    {0, bits(1, 2, 5, 7, 8, 9), "vg_listview_online_home_q", 58, ""},
    {0, bits(1, 2, 5, 7, 8, 9), "vg_listview_qobuz_collect", 59, ""},
    {0, bits(1, 2, 5, 7, 8, 9), "vg_listview_qobuz_home", 60, ""},
    {0, bits(0, 5, 6, 7, 8, 9, 10), "vg_listview_qobuz_item", 61, ""},
    {0, bits(0, 5, 9), "vg_listview_qobuz_item##60", 62, ""},
    {1, bits(0, 2, 5, 6, 7, 8), "vg_listview_recent_add", 63, "recent"},
    {1, bits(5, 6, 7, 8, 9, 10), "vg_listview_record_operation", 64, ""},
    {0, bits(5, 7, 9, 10), "vg_listview_record_set", 65, ""},
    {0, bits(5, 7, 9, 10), "vg_listview_record_params", 66, ""},
};

// The bits the table decides; the others (bit 4 above all) are set elsewhere.
constexpr int32_t kTableBits[] = {0, 2, 1, 5, 6, 7, 8, 9, 10};

// A row matches the whole list name or the part before a '#': "vg_listview_m3u" matches
// "vg_listview_m3u##2" but not "vg_listview_m3ulist", where an 'l' follows. Reading name[n] stays
// inside the string because the first n characters have just compared equal.
bool matches(const char* name, const char* row) {
    const size_t n = std::strlen(row);
    return std::strncmp(name, row, n) == 0 && (name[n] == '\0' || name[n] == '#');
}

}  // namespace

const qn_listview_setup_row* qn_listview_setup_table(void) { return kSetup; }

void qn_listview_setup_by_name(qn_listview* lv) {
    if (!lv) return;
    for (int32_t i = 0; i < QN_LISTVIEW_SETUP_ROWS; ++i) {
        const qn_listview_setup_row& row = kSetup[i];
        if (!matches(lv->name, row.name)) continue;
        // The two playlist choosers have rows of their own further down.
        if ((i == 25 && std::strcmp(lv->name, "vg_listview_tidal_item##60") == 0) ||
            (i == 61 && std::strcmp(lv->name, "vg_listview_qobuz_item##60") == 0))
            continue;
        lv->kind = row.kind;
        lv->multi_select = row.multi_select;
        std::strncpy(lv->category_key, row.category_key, sizeof lv->category_key - 1);
        // Bits absent from the row are passed as 0 rather than skipped, so a second set-up does
        // not keep bits from an earlier one. Bits 3 and 4 are not in kTableBits and are left alone
        // by this loop.
        for (int32_t bit : kTableBits) qn_listview_set_feature(lv, bit, (row.features >> bit) & 1u);
        if (qn_listview_is_tab_list(lv->activity, lv->name)) qn_listview_set_feature(lv, 4, 1);
        // 22 is the length of the text with both '#' signs, so plain "vg_listview_explorer" gets
        // no chain although both names share one table row.
        if (std::strncmp(lv->name, "vg_listview_explorer##", 22) == 0) lv->explorer_chain = 1;
        return;
    }
}

// Gives 0 with the row fields filled, or -1 before the first of them is written, so a failed call
// leaves the list as it was.
int32_t set_listview_node(qn_activity* activity, qn_listview* lv, const qn_listview_desc* desc,
                          const char* name) {
    if (!lv || !name || !desc) return -1;
    const qn_listview_hooks* h = qn_listview_get_hooks();
    qn_layout* layout = h->activity_layout ? h->activity_layout(activity) : nullptr;
    constexpr char kPrefix[] = "vg_listview_";
    // Drops the 12-character prefix, so "vg_listview_album" looks for "vg_listview_item_album". A
    // '#' suffix stays in: "vg_listview_tidal_item##60" needs a template named
    // "vg_listview_item_tidal_item##60".
    const char* rest = std::strncmp(name, kPrefix, sizeof kPrefix - 1) == 0 ? name + sizeof kPrefix - 1 : name;
    char template_name[96];
    std::snprintf(template_name, sizeof template_name, "vg_listview_item_%s", rest);
    auto* node = layout ? static_cast<qn_layout_viewgroup_node*>(
                              qn_layout_find_node(layout, template_name, QN_LAYOUT_KIND_VIEWGROUP))
                        : nullptr;
    // A template without height would leave the list dividing by zero rows.
    if (!node || node->rect.h / (node->part != 0 ? node->part : 1) <= 0) {
        qn_log_error("qn_listview_create", "error!!! ln:%d  fn:%s  %s\n", __LINE__, "set_listview_node",
                     template_name);
        return -1;
    }
    // The list keeps a pointer to the layout's node, not a copy, so the node has to stay alive for
    // as long as the list uses it.
    lv->row_template = node;
    lv->row_width = node->rect.w;
    // The template's height is shared by part rows: 300 with part 5 gives 60 per row, and part 0
    // counts as one row. The check above uses the same integer division, so a height of 4 with
    // part 5 gives 0 and has already been refused.
    lv->row_height = node->part != 0 ? node->rect.h / node->part : node->rect.h;
    lv->page_loader = desc->loader;
    lv->desc_destroy = desc->destroy_hook;
    return 0;
}
