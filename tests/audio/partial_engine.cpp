// An engine library with every entry point but sa_bio_done, for the loader's tests.
#include <type_traits>

#include "engine/orlo_engine.h"

template <class R>
R plain_value() {
    if constexpr (!std::is_void_v<R>) return R{};
}

// The one name left out is exported under another name.
#define sa_bio_done sa_bio_done_left_out
#define PARTIAL_EXPORT(name, ret, params) \
    extern "C" __attribute__((visibility("default"))) ret name params { return plain_value<ret>(); }
SA_ENTRY_POINTS(PARTIAL_EXPORT)
