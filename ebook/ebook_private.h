// Shared inside the e-book engine: the slot-table rules common to its four registries.
#pragma once

#include <cstring>

#include "ebook/ebook.h"

namespace ebook {

// Whether `name` fits a slot (at most 11 characters); a null name does not.
inline bool name_fits(const char* name) {
    return name && std::strlen(name) <= size_t(EBOOK_NAME_MAX);
}

// Byte-wise comparison with ASCII letters folded.
inline bool name_equal(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a);
        unsigned char y = static_cast<unsigned char>(*b);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
        if (!x) return true;
    }
}

// The first slot registered under `name`, or null; a name too long matches none.
template <class Slot, int N>
Slot* registry_find(Slot (&slots)[N], const char* name) {
    if (!name_fits(name)) return nullptr;
    for (Slot& slot : slots)
        if (slot.name[0] && name_equal(slot.name, name)) return &slot;
    return nullptr;
}

// Copies the operation table into the first free slot: 0, -1, -2 or -3.
template <class Slot, int N, class Ops>
int32_t registry_add(Slot (&slots)[N], const Ops* ops, const char* name) {
    if (!ops || !name) return -1;
    if (!name_fits(name)) return -2;
    for (Slot& slot : slots) {
        if (slot.name[0]) continue;
        slot = Slot{};
        slot.ops = *ops;
        std::strcpy(slot.name, name);
        return 0;
    }
    return -3;
}

// Clears the whole first slot of that name: 0, -1, -2 or -3.
template <class Slot, int N>
int32_t registry_remove(Slot (&slots)[N], const char* name) {
    if (!name) return -1;
    if (!name_fits(name)) return -2;
    Slot* slot = registry_find(slots, name);
    if (!slot) return -3;
    *slot = Slot{};
    return 0;
}

template <class Slot, int N>
void registry_clear(Slot (&slots)[N]) {
    for (Slot& slot : slots) slot = Slot{};
}

// The text after the last '.' of a path when it is 1 to 11 characters long, else null.
inline const char* path_extension(const char* path) {
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    if (!dot || !dot[1] || !name_fits(dot + 1)) return nullptr;
    return dot + 1;
}

}  // namespace ebook
