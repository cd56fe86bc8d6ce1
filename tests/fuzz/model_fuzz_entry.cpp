#include "tests/fuzz/model_fuzz_entry.h"

#include <cjson/cJSON.h>

#include <vector>

#include "online/model/model_private.h"

namespace {

#define MODEL_CLASS_ADDRESS(name) &name##_class,
const obj_class* const kClasses[] = {MODEL_TIDAL_CLASSES(MODEL_CLASS_ADDRESS)
                                         MODEL_QOBUZ_CLASSES(MODEL_CLASS_ADDRESS)};
#undef MODEL_CLASS_ADDRESS

bool is_paged(const obj_class* cls) {
    return cls == &tidal_paged_list_class || cls == &qobuz_paged_list_class;
}

void clone_and_delete(void* object) {
    void* copy = obj_clone(object);
    obj_differ(object, copy);
    obj_delete(copy);
    obj_delete(object);
}

// Reads one JSON value into every class, and every item class's paged list of its family.
void read_everything(const cJSON* json, const cJSON* album) {
    for (const obj_class* cls : kClasses) {
        if (cls == &tidal_image_class || cls == &qobuz_image_class) continue;
        if (!is_paged(cls)) {
            clone_and_delete(model_new_filled(cls, json, album));
            continue;
        }
        for (const obj_class* items : kClasses)
            clone_and_delete(model_new_filled(cls, json, album, items));
    }
    for (const obj_class* cls : kClasses) {
        clone_and_delete(tidal_json_object_list(cls, json));
        clone_and_delete(qobuz_json_object_list(cls, json, album));
    }
    clone_and_delete(tidal_json_string_list(json));
}

}  // namespace

int qn_model_fuzz_one(const uint8_t* data, size_t size) {
    // An exact-size copy without a terminator, so any read past the text shows.
    std::vector<char> text(data, data + size);
    cJSON* root = cJSON_ParseWithLength(size ? text.data() : "", size);
    if (root != nullptr) {
        read_everything(root, nullptr);
        for (const cJSON* member = root->child; member != nullptr; member = member->next)
            read_everything(member, root);
        cJSON_Delete(root);
    }
    // Whatever the bytes are, a picture holds and copies them.
    auto* image = static_cast<qobuz_image*>(obj_new(&qobuz_image_class));
    if (image != nullptr) {
        image->set_data(image, size ? data : nullptr, int32_t(size));
        image->set_uuid(image, size ? "fuzz" : nullptr);
        clone_and_delete(image);
    }
    return 0;
}
