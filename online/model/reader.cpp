// The table engine: one field table per class reads the fields from JSON, releases them and
// deep-copies them. Readers are total: any member that is missing or of another kind leaves its
// field empty, and whatever a reader made is owned by the object, so destruct frees it on every
// path.
#include <cstdlib>
#include <cstring>

#include "online/model/model_private.h"

namespace {

// Steps by bytes, hence the char pointer, to the field at its table offset and views it as V. The
// cast is unchecked, so V has to match the member's declared type: a text kind needs a char*
// member, an integer kind an int32_t.
template <typename V>
V& slot(void* self, const model_field& f) {
    return *reinterpret_cast<V*>(static_cast<char*>(self) + f.offset);
}
template <typename V>
const V& slot(const void* self, const model_field& f) {
    return *reinterpret_cast<const V*>(static_cast<const char*>(self) + f.offset);
}

// Descends from the object through the parent keys and stops at the first null one. For the
// playlist's creatorId it goes into "creator", where the caller then looks up "id"; with no parent
// keys the object itself comes back.
const cJSON* holder_of(const model_field& f, const cJSON* object) {
    for (const char* step : f.parent) {
        if (step == nullptr) break;
        object = model_member(object, step);
    }
    return object;
}

// Stores over the slot without freeing what was there, so the object should be freshly
// constructed. A field with a null key is left alone here, for a class's own reader to set, yet
// its table entry still makes model_release and model_copy handle it.
void read_field(const model_field& f, void* self, const cJSON* object) {
    if (f.key == nullptr) return;
    const cJSON* holder = holder_of(f, object);
    const cJSON* member = model_member(holder, f.key);
    if (cJSON_IsNull(member)) member = nullptr;  // a JSON null reads like a missing member
    switch (f.kind) {
    case field_kind::integer:
        slot<int32_t>(self, f) = model_int_of(member);
        break;
    case field_kind::real:
        slot<double>(self, f) = model_double_of(member);
        break;
    case field_kind::text:
        slot<char*>(self, f) = model_text_of(member);
        break;
    case field_kind::object:
        // With always set, a missing member still yields an object, filled from null; otherwise
        // the slot keeps what construct put there.
        if (member != nullptr || f.always)
            slot<void*>(self, f) = model_new_filled(f.nested, member, nullptr);
        break;
    case field_kind::object_list:
        // The family comes from the element class's own info, so a class in neither family array
        // leaves the list slot untouched.
        if (const model_info* element = model_info_of(f.nested))
            slot<obj_list*>(self, f) =
                model_object_list(element->family, f.nested, member, nullptr);
        break;
    case field_kind::string_list:
        slot<obj_list*>(self, f) = model_string_list(member);
        break;
    case field_kind::first_text:
        // Takes the first string and passes over other kinds: [3, "a", "b"] gives "a". Anything
        // but an array, or an array without strings, leaves the slot as it was.
        for (const cJSON* e = cJSON_IsArray(member) ? member->child : nullptr; e; e = e->next) {
            if (!cJSON_IsString(e)) continue;
            slot<char*>(self, f) = model_text_of(e);
            break;
        }
        break;
    case field_kind::class_handle:
        break;
    }
}

}  // namespace

// Matches by the descriptor's address, so a class is known only once its info stands in one of the
// two family arrays.
const model_info* model_info_of(const obj_class* cls) {
    if (cls == nullptr) return nullptr;
    for (size_t i = 0; i < model_tidal_info_count; ++i)
        if (model_tidal_infos[i]->cls == cls) return model_tidal_infos[i];
    for (size_t i = 0; i < model_qobuz_info_count; ++i)
        if (model_qobuz_infos[i]->cls == cls) return model_qobuz_infos[i];
    return nullptr;
}

// Picks the object each field is read from. For {"created": "A", "item": {"id": 7}} in a wrapped
// class, wrapper fields read the outer object and inner fields read the item. "video" is tried
// only when no "item" was found.
void model_read_fields(const model_info& info, void* self, const cJSON* json) {
    const cJSON* inner = json;
    const cJSON* item = (info.flags & model_wrapped) ? model_member(json, "item") : nullptr;
    if (item != nullptr) {
        inner = item;
    } else if (info.flags & model_video_form) {
        if (const cJSON* video = model_member(json, "video")) inner = video;
    }
    for (size_t i = 0; i < info.count; ++i) {
        const model_field& f = info.fields[i];
        switch (f.from) {
        case field_from::inner:
            read_field(f, self, inner);
            break;
        case field_from::wrapper:
            // Without an "item" these fields are skipped, so a plain record's own "created" is not
            // taken for the wrapper's date.
            if (item != nullptr) read_field(f, self, json);
            break;
        case field_from::outermost:
            read_field(f, self, json);
            break;
        }
    }
}

// The object must begin with its class pointer, from which the field table is found. The album
// reaches only a class's own reader; the generic pass has no use for it.
void model_fill(void* object, const cJSON* json, const cJSON* album) {
    const model_info* info = model_info_of(*static_cast<const obj_class* const*>(object));
    if (info == nullptr) return;
    if (info->read != nullptr)
        info->read(*info, object, json, album);
    else
        model_read_fields(*info, object, json);
}

void* model_new_filled(const obj_class* cls, const cJSON* json, const cJSON* album,
                       const obj_class* item_class) {
    void* object = obj_new(cls, item_class);
    if (object != nullptr) model_fill(object, json, album);
    return object;
}

// Frees what the fields own but not the object itself. Each slot is cleared afterwards, so no
// pointer to freed memory stays behind.
void model_release(const model_info& info, void* self) {
    for (size_t i = 0; i < info.count; ++i) {
        const model_field& f = info.fields[i];
        switch (f.kind) {
        case field_kind::text:
        case field_kind::first_text:
            std::free(slot<char*>(self, f));
            slot<char*>(self, f) = nullptr;
            break;
        case field_kind::object:
        case field_kind::object_list:
        case field_kind::string_list:
            obj_delete(slot<void*>(self, f));
            slot<void*>(self, f) = nullptr;
            break;
        default:
            break;
        }
    }
}

void* model_copy(const model_info& info, const void* self) {
    const obj_class* item_class = nullptr;
    // The item class has to be found before the copy is made, because a paged list's construct
    // takes it as an argument and refuses null. Classes without such a field pass null.
    for (size_t i = 0; i < info.count; ++i)
        if (info.fields[i].kind == field_kind::class_handle)
            item_class = slot<const obj_class*>(self, info.fields[i]);
    void* copy = obj_new(info.cls, item_class);
    if (copy == nullptr) return nullptr;
    for (size_t i = 0; i < info.count; ++i) {
        const model_field& f = info.fields[i];
        switch (f.kind) {
        case field_kind::integer:
            slot<int32_t>(copy, f) = slot<int32_t>(self, f);
            break;
        case field_kind::real:
            slot<double>(copy, f) = slot<double>(self, f);
            break;
        case field_kind::text:
        case field_kind::first_text:
            // Texts and nested objects are duplicated, not shared, since both objects will release
            // their own.
            slot<char*>(copy, f) = model_copy_text(slot<char*>(self, f));
            break;
        case field_kind::object:
        case field_kind::object_list:
        case field_kind::string_list:
            slot<void*>(copy, f) = obj_clone(slot<void*>(self, f));
            break;
        case field_kind::class_handle:
            break;  // set by construct
        }
    }
    return copy;
}
