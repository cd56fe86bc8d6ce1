// Loading the engine library. It is always taken from the running program's own folder, never
// from the working directory, so a library planted there is not run; the name the caller gives
// only names the file (".dll" is read as ".so"). Every entry point is bound before any is used:
// at the first missing one the library is released again and nothing stays half-bound.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "audio/audio_private.h"
#include "quarn/device/device.h"
#include "quarn/host/host.h"

namespace {

constexpr const char* kTag = "old_avapi";

void* g_handle = nullptr;  // written only by the loader and the unloader
sa_entry_table g_bound;

std::string program_folder() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    std::string text(path);
    size_t slash = text.rfind('/');
    return slash == std::string::npos ? "." : text.substr(0, slash);
}

std::string library_path(const char* file_name) {
    std::string name(file_name);
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    const std::string dll = ".dll";
    if (name.size() > dll.size() && name.compare(name.size() - dll.size(), dll.size(), dll) == 0) {
        name.replace(name.size() - dll.size(), dll.size(), ".so");
    }
    return program_folder() + "/" + name;
}

// The device's volume word as the engine's two levels: each half is 0..65535 for 0..1265
// tenth-decibel units; the loudest step of the default curve (925 units) plays at full level.
void send_volume(uint32_t word) {
    auto level = [](uint32_t half) -> float {
        if (half == 0) return 0.0f;
        double units = double(half) * 1265.0 / 65535.0;
        return float(std::min(1.0, std::pow(10.0, (units - 925.0) / 200.0)));
    };
    float levels[2] = {level(word >> 16), level(word & 0xFFFFu)};
    sa_control(SA_CTRL_DEVICE_VOLUME, 0, levels);
}

bool bind_all(void* handle, sa_entry_table* table) {
#define SA_BIND(name, ret, params)                                                           \
    table->name = reinterpret_cast<ret(*) params>(dlsym(handle, #name));                    \
    if (!table->name) {                                                                      \
        char text[96];                                                                       \
        std::snprintf(text, sizeof text, "Get symbol %s failed.", #name);                   \
        qn_host_message_box(text);                                                           \
        return false;                                                                        \
    }
    SA_ENTRY_POINTS(SA_BIND)
#undef SA_BIND
    return true;
}

}  // namespace

int32_t sa_library_load(const char* file_name) {
    if (g_handle) return 0;
    if (!file_name) file_name = "";
    std::string path = library_path(file_name);
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        qn_log_error(kTag, "%s\n", dlerror());
        qn_host_message_box("Load Orlo library failed.");
        return -1;
    }
    sa_entry_table table{};
    if (!bind_all(handle, &table)) {
        dlclose(handle);
        return -2;
    }
    g_handle = handle;
    g_bound = table;
    sa_library_install(&g_bound);
    smart_audio_init();
    sa_module_load(0, &file_stdio);
    system_if_set_volume_hook(send_volume);
    return 0;
}

int32_t sa_library_unload(void) {
    if (sa_library_table()) {
        system_if_set_volume_hook(nullptr);
        sa_module_unload(&file_stdio);
        smart_audio_done();
    }
    sa_library_install(nullptr);
    if (g_handle) dlclose(g_handle);
    g_handle = nullptr;
    return 0;
}

int32_t sa_library_loaded(void) { return sa_library_table() ? 1 : 0; }
