// A sanitized program that leaks on purpose, for lsan_suppressions_test: "project" loses memory
// the project's own allocator handed out; "system" loses a message made inside libdbus-1.
#include <dlfcn.h>

#include <cstring>

#include "quarn/host/host.h"

// The one reference to what is lost, dropped before the end.
void* volatile g_held;

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "system") == 0) {
        void* library = dlopen("libdbus-1.so.3", RTLD_NOW);
        if (!library) return 2;
        using make_signal = void* (*)(const char*, const char*, const char*);
        auto make = reinterpret_cast<make_signal>(dlsym(library, "dbus_message_new_signal"));
        if (!make) return 3;
        g_held = make("/probe", "probe.Leak", "Lost");
        g_held = nullptr;
        return 0;
    }
    g_held = qn_malloc(100);
    g_held = nullptr;
    return 0;
}
