// Loading a radio list by its data key, the rows as media records for the framework, and the
// start-up install of the list's descriptor slot.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/radio/lists/radio_lists.h"
#include "app/radio/radio.h"
#include "musicdb/media_record.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/listview.h"
#include "lists/listview/radio_row.h"
#include "quarn/system/list.h"
#include "quarn/system/utf.h"

namespace {

// Turns a list view's data key into a filled page list, and single rows of that list into media
// records. The key decides the row type, and the type decides the item size and the source: the
// province table, the user's text file, or a station table whose name is cut out of the key. The
// install function passes the loader and the row converter to the framework as hooks and fills the
// descriptor slot with the drawing and tap handlers.
constexpr const char* kList = "vg_listview_radio_item";
constexpr int32_t kTableChars = 64;

struct list_shape {
    int32_t capacity;
    int32_t item_size;
};

// The item size must be that of the struct row_record casts to for the same type; a type that is
// neither province nor own counts as a station.
list_shape shape_of(int32_t type) {
    switch (type) {
    case QN_RADIO_ROW_PROVINCE: return {32, int32_t(sizeof(radio_province))};
    case QN_RADIO_ROW_OWN: return {32, int32_t(sizeof(qn_media_record))};
    default: return {16, int32_t(sizeof(radio_station))};
    }
}

void copy_text(char16_t* to, int32_t units, const char* from) {
    std::memset(to, 0, sizeof(char16_t) * size_t(units));
    qn_utf8_to_utf16(from, to, units - 1);
}

// The item points into the page list, so it is converted before the page lock is released. Without
// an item the result is -1 and `out` stays untouched.
int32_t row_record(qn_listview* lv, int32_t row, qn_media_record* out) {
    qn_listview_lock_page(lv);
    int32_t type = 0;
    const void* item = qn_radio_listview_get_item(lv, lv->page_list, row, &type);
    int32_t result = item ? 0 : -1;
    if (item) {
        std::memset(out, 0, sizeof *out);
        if (type == QN_RADIO_ROW_OWN) {
            *out = *static_cast<const qn_media_record*>(item);
        } else if (type == QN_RADIO_ROW_PROVINCE) {
            const auto* p = static_cast<const radio_province*>(item);
            copy_text(out->name, 260, p->name);
            // The playing mark compares a province row with dis_id, so the id goes there as well.
            out->id = out->dis_id = p->id;
        } else {
            qn_radio_station_record(static_cast<const radio_station*>(item), 0, out);
        }
    }
    qn_listview_unlock_page(lv);
    return result;
}

const qn_listview_radio_hooks kHooks = {
    .load = qn_radio_listview_load,
    .row_record = row_record,
};

}  // namespace

void qn_radio_listview_table(const char16_t* key, char* table, int32_t room) {
    if (!table || room <= 0) return;
    table[0] = 0;
    const std::u16string_view k = key ? key : u"";
    std::u16string_view name;
    if (k == u"list_radio_center") {
        name = u"d_center";
    } else if (k == u"list_radio_collect") {
        name = u"collect";
    } else if (const size_t first = k.find(u'/'); first != k.npos) {
        // For "net_radio/d_abc/7/x" the slashes are at 9 and 15, so the five units from 10 on give
        // "d_abc"; without a second slash the rest of the key is taken.
        const size_t second = k.find(u'/', first + 1);
        name = k.substr(first + 1, second == k.npos ? k.npos : second - first - 1);
    }
    // Table names are ASCII: each unit is narrowed to its low byte, as the keys were made.
    int32_t n = 0;
    for (char16_t c : name) {
        if (n >= kTableChars || n >= room - 1) break;
        table[n++] = char(c & 0xFF);
    }
    table[n] = 0;
}

int32_t qn_radio_listview_load(qn_listview* lv, qn_list** slot, int32_t* count) {
    if (!lv || !slot || !count) return -1;
    const int32_t type = qn_radio_listview_row_type(lv->key);
    const list_shape s = shape_of(type);
    qn_list* list = qn_list_create(s.capacity, s.item_size, s.capacity);
    if (!list) return -1;
    if (type == QN_RADIO_ROW_PROVINCE) {
        qn_radio_select(QN_RADIO_DB, "province", 1, list, "");
    } else if (type == QN_RADIO_ROW_OWN) {
        qn_radio_read_user_list(QN_RADIO_OWN_FILE, list);
    } else {
        char table[kTableChars + 1];
        qn_radio_listview_table(lv->key, table, sizeof table);
        // An unknown table answers -1 and leaves the list empty: nothing else reaches SQL.
        qn_radio_select(QN_RADIO_DB, table, 0, list, "");
    }
    // The old list goes only once its replacement exists, so the -1 returns above leave the slot
    // and the count as they were.
    qn_list_destroy(*slot);
    *slot = list;
    *count = qn_list_get_count(list);
    return 0;
}

void qn_radio_station_record(const radio_station* station, int32_t list_id, qn_media_record* out) {
    if (!station || !out) return;
    std::memset(out, 0, sizeof *out);
    copy_text(out->name, 260, station->name);
    copy_text(out->path, 260, station->url_1);
    // The playing mark needs both ck_id and dis_id to match a station row.
    out->id = out->ck_id = station->id;
    out->dis_id = station->province_id;
    out->end_time = out->cue_id = -1;
    out->list_id = list_id;
}

void qn_radio_lists_install(void) {
    qn_listview_set_radio_hooks(&kHooks);
    qn_listview_fill_desc(kList, qn_radio_listview_page_load, nullptr);
    qn_listview_fill_desc_rows(kList, qn_radio_listview_setup_rows, qn_radio_listview_bind_rows,
                               qn_radio_listview_on_click);
}
