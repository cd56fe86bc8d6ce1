// Reading single JSON values and the two list readers. Both families' getters are these; the
// named tidal_* and qobuz_* calls are thin fronts.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "online/model/model_private.h"

// Reads single values and lists out of cJSON trees for both service families. A getter is a lookup
// by model_member followed by a converter that answers an empty value for null or a wrong kind, so
// a missing member needs no check in between. The list readers walk the children of an array, make
// one object for each usable element and hand it to an obj_list. The tidal_* and qobuz_* functions
// only choose the family and pass the arguments on.
const cJSON* model_member(const cJSON* object, const char* name) {
    if (object == nullptr || name == nullptr) return nullptr;
    // cJSON's object lookup ignores the letter case of the name.
    return cJSON_GetObjectItem(object, name);
}

int32_t model_int_of(const cJSON* item) {
    // JSON true reads as 1; false is no number and falls through to 0, as does a number written as
    // text.
    if (cJSON_IsTrue(item)) return 1;
    if (!cJSON_IsNumber(item)) return 0;
    const double v = item->valuedouble;
    if (std::isnan(v)) return 0;
    // Both ends are clamped first because converting a double outside the int32_t range is
    // undefined. 3000000000 gives 2147483647, 3.9 gives 3 and -3.9 gives -3.
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);  // truncates toward zero
}

double model_double_of(const cJSON* item) { return cJSON_IsNumber(item) ? item->valuedouble : 0.0; }

char* model_copy_text(const char* text) {
    // An empty text still gives a one-byte copy, so null means no text or a failed allocation. The
    // caller frees the result.
    if (text == nullptr) return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy != nullptr) std::memcpy(copy, text, n);
    return copy;
}

char* model_text_of(const cJSON* item) {
    return cJSON_IsString(item) ? model_copy_text(item->valuestring) : nullptr;
}

// Elements of an array; the members of an object count as its elements, other values have none.
static const cJSON* first_element(const cJSON* array) {
    return (cJSON_IsArray(array) || cJSON_IsObject(array)) ? array->child : nullptr;
}

obj_list* model_string_list(const cJSON* array) {
    // Null means no array was given; an empty array or a value of another kind gives an empty
    // list.
    if (array == nullptr) return nullptr;
    auto* list = static_cast<obj_list*>(obj_new(&obj_list_class));
    if (list == nullptr) return nullptr;
    for (const cJSON* e = first_element(array); e != nullptr; e = e->next) {
        // Elements that aren't texts are skipped, so ["a", 1, "b"] gives two items.
        if (!cJSON_IsString(e) || e->valuestring == nullptr) continue;
        void* s = obj_new(&obj_string_class, e->valuestring);
        // A failed append leaves the object with this function, which must delete it.
        if (s != nullptr && list->append(list, s) != 0) obj_delete(s);
    }
    return list;
}

obj_list* model_object_list(model_family family, const obj_class* cls, const cJSON* array,
                            const cJSON* album) {
    if (array == nullptr) return nullptr;
    const model_info* info = model_info_of(cls);
    // The class must be known, belong to the caller's family and be marked as listable. Testing
    // this before the list is made leaves nothing to clean up.
    if (info == nullptr || info->family != family || !(info->flags & model_listable))
        return nullptr;
    auto* list = static_cast<obj_list*>(obj_new(&obj_list_class));
    if (list == nullptr) return nullptr;
    for (const cJSON* e = first_element(array); e != nullptr; e = e->next) {
        // An element whose object can't be made is left out, so positions in the list may differ
        // from those in the array.
        void* object = model_new_filled(cls, e, album);
        if (object != nullptr && list->append(list, object) != 0) obj_delete(object);
    }
    return list;
}

int32_t tidal_json_get_int(const cJSON* o, const char* n) {
    return model_int_of(model_member(o, n));
}
double tidal_json_get_double(const cJSON* o, const char* n) {
    return model_double_of(model_member(o, n));
}
char* tidal_json_get_string(const cJSON* o, const char* n) {
    return model_text_of(model_member(o, n));
}
obj_list* tidal_json_string_list(const cJSON* array) { return model_string_list(array); }
// Tidal items get no enclosing album; only the Qobuz front passes one on.
obj_list* tidal_json_object_list(const obj_class* cls, const cJSON* array) {
    return model_object_list(model_family::tidal, cls, array, nullptr);
}

int32_t qobuz_json_get_int(const cJSON* o, const char* n) {
    return model_int_of(model_member(o, n));
}
double qobuz_json_get_double(const cJSON* o, const char* n) {
    return model_double_of(model_member(o, n));
}
char* qobuz_json_get_string(const cJSON* o, const char* n) {
    return model_text_of(model_member(o, n));
}
obj_list* qobuz_json_string_list(const cJSON* array) { return model_string_list(array); }
obj_list* qobuz_json_object_list(const obj_class* cls, const cJSON* array, const cJSON* album) {
    return model_object_list(model_family::qobuz, cls, array, album);
}
