// Helpers of the model tests: JSON texts parsed into trees and objects read from them, both
// released by RAII.
#pragma once

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "online/model/model.h"

namespace qn_model_test {

struct json_deleter {
    void operator()(cJSON* j) const { cJSON_Delete(j); }
};
using json_ptr = std::unique_ptr<cJSON, json_deleter>;

// Taking void* lets one deleter serve every model type, and even obj_ptr<void>.
struct obj_deleter {
    void operator()(void* o) const { obj_delete(o); }
};
template <typename T>
using obj_ptr = std::unique_ptr<T, obj_deleter>;

// A failed parse is recorded but does not stop the test; the null tree is passed on to the caller.
inline json_ptr parse(const char* text) {
    json_ptr j(cJSON_Parse(text));
    EXPECT_NE(j, nullptr) << text;
    return j;
}

// Reads `text` as class T through the object's own from_json.
template <typename T>
obj_ptr<T> read(const obj_class* cls, const char* text) {
    // The tree is released on return, so the object must hold copies of whatever it read.
    json_ptr j = parse(text);
    obj_ptr<T> o(static_cast<T*>(obj_new(cls)));
    EXPECT_NE(o, nullptr);
    if (o) o->from_json(o.get(), j.get());
    return o;
}

// Like read, but passes the item class that obj_new needs for a paged list.
template <typename T>
obj_ptr<T> read_paged(const obj_class* paged, const obj_class* items, const char* text) {
    json_ptr j = parse(text);
    obj_ptr<T> o(static_cast<T*>(obj_new(paged, items)));
    EXPECT_NE(o, nullptr);
    if (o) o->from_json(o.get(), j.get());
    return o;
}

// Makes null comparable and keeps it distinct from an empty text.
inline std::string text_or(const char* t, const char* absent = "<absent>") {
    return t ? t : absent;
}

// The cast is unchecked, so T has to match the list's element class. The list keeps ownership.
template <typename T>
T* element(obj_list* list, uint32_t i) {
    return static_cast<T*>(list->get(list, i));
}

// Expects obj_string elements; a null list gives an empty vector.
inline std::vector<std::string> strings_of(obj_list* list) {
    std::vector<std::string> out;
    for (uint32_t i = 0; list && i < list->count; ++i)
        out.push_back(element<obj_string>(list, i)->text);
    return out;
}

}  // namespace qn_model_test
