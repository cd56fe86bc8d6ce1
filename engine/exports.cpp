// The library's entry points. Only these are visible outside the library; the ones no caller
// uses answer plainly so that a loader can bind every name.
#include <cstdlib>

#include "engine/tags.h"

// C linkage keeps the names unmangled, so a loader can look them up by their plain spelling.
#define SA_EXPORT extern "C" __attribute__((visibility("default")))

// Starts the renderer; smart_audio_done is its counterpart and stops it.
SA_EXPORT int32_t smart_audio_init(void) {
    render_start();
    return 0;
}
SA_EXPORT int32_t smart_audio_done(void) {
    render_stop();
    return 0;
}
SA_EXPORT intptr_t sa_get_active_context(void) { return 0; }
SA_EXPORT int32_t sa_unit_enum(intptr_t, intptr_t, intptr_t) { return 0; }
SA_EXPORT intptr_t sa_fixed_path_get(void) { return 0; }
SA_EXPORT intptr_t sa_get_dsp_chain(void) { return 0; }

// The pointer must lead to ten floats, one for each equalizer band from the lowest up.
SA_EXPORT int32_t sa_equalizer_set_gain(const float* gains) {
    if (!gains) return SAE_ARG;
    eq_set_gains(gains);
    return 0;
}
// The word is the address of ten floats that receive the gains.
SA_EXPORT int32_t sa_equalizer_get_gain(intptr_t out) {
    if (!out) return SAE_ARG;
    eq_get_gains(reinterpret_cast<float*>(out));
    return 0;
}
// Accepted and ignored: the call answers success but changes no state, and its getter likewise
// answers 0 without writing anything.
SA_EXPORT int32_t sa_equalizer_set_pregain(intptr_t) { return 0; }
SA_EXPORT int32_t sa_equalizer_get_pregain(intptr_t) { return 0; }
SA_EXPORT int32_t sa_equalizer_set_enable(int32_t on) {
    eq_set_enable(on != 0);
    return 0;
}
// The state comes back as the return value; the argument is not used.
SA_EXPORT int32_t sa_equalizer_get_enable(intptr_t) { return eq_enabled() ? 1 : 0; }
SA_EXPORT int32_t sa_aot_set(intptr_t, intptr_t, intptr_t) { return SAE_UNSUPPORTED; }
SA_EXPORT int32_t sa_ot_select(intptr_t) { return SAE_UNSUPPORTED; }

// Answers 0 when the source cannot be opened or holds no audio stream. Any other value is a handle
// that the caller gives back through sa_meta_end.
SA_EXPORT intptr_t sa_meta_start(const char* kind, const char16_t* path, uint32_t flags) {
    return meta_start(kind, path, flags);
}
SA_EXPORT int32_t sa_meta_select_track(intptr_t handle, int32_t mode, int32_t track) {
    return meta_select_track(handle, mode, track);
}
SA_EXPORT int32_t sa_meta_enum(intptr_t, intptr_t, intptr_t, intptr_t) { return SAE_UNSUPPORTED; }
// The item and the data it points to belong to the handle, so the caller copies what it needs
// before sa_meta_end and frees nothing.
SA_EXPORT const sa_meta_item* sa_meta_get(intptr_t handle, int32_t key, int32_t variant) {
    return meta_get(handle, key, variant);
}
SA_EXPORT int32_t sa_meta_end(intptr_t handle) { return meta_end(handle); }

SA_EXPORT int32_t sa_render(const char* kind, const char16_t* path, sa_render_arg* arg) {
    return render_open(kind, path, arg);
}
SA_EXPORT int32_t sa_render_context(intptr_t) { return SAE_UNSUPPORTED; }
SA_EXPORT int32_t sa_context_destroy(intptr_t) { return SAE_UNSUPPORTED; }
SA_EXPORT int32_t sa_control(int32_t code, intptr_t value, void* pointer) {
    return render_control(code, value, pointer);
}
SA_EXPORT int32_t sa_get_property(const char* name, void* buffer, int32_t size, int32_t) {
    // The null check has to come first, since a std::string cannot be built from a null pointer.
    // "format" is the one name answered; any other gives SAE_ARG.
    if (!name || std::string(name) != "format") return SAE_ARG;
    return render_format(buffer, size);
}
// The name is a constant of the library and is not to be freed. Kind 0, a negative kind or one
// past the table gives null.
SA_EXPORT const char* sa_get_codec_name(int32_t kind) { return codec_kind_name(kind); }
SA_EXPORT void sa_timer_start(intptr_t) {}
SA_EXPORT void sa_timer_stop(intptr_t) {}
SA_EXPORT void sa_timer_report(intptr_t) {}
SA_EXPORT int32_t dfs_enum(intptr_t, intptr_t, intptr_t, intptr_t) { return SAE_UNSUPPORTED; }
SA_EXPORT int32_t dfs_mount(intptr_t) { return SAE_UNSUPPORTED; }
SA_EXPORT int32_t dfs_unmount(intptr_t) { return SAE_UNSUPPORTED; }
// The first argument is ignored; the module alone decides what is loaded.
SA_EXPORT int32_t sa_module_load(intptr_t, qn_media_module* module) {
    return engine_module_load(module);
}
SA_EXPORT int32_t sa_module_unload(qn_media_module* module) { return engine_module_unload(module); }

// The offset, size and flag are those of a picture record from sa_meta_get. The container is
// passed on, but bio_init does not use it.
SA_EXPORT intptr_t sa_bio_init(const char* kind, const char16_t* path, int64_t offset,
                               uint32_t size, int32_t container, int32_t flag) {
    return bio_init(kind, path, offset, size, container, flag);
}
SA_EXPORT int64_t sa_bio_get_size(intptr_t h) { return bio_size(h); }
SA_EXPORT int64_t sa_bio_tell(intptr_t h) { return bio_tell(h); }
SA_EXPORT int32_t sa_bio_eof(intptr_t h) { return bio_eof(h); }
SA_EXPORT int64_t sa_bio_seek(intptr_t h, int32_t origin, int64_t offset) {
    return bio_seek(h, origin, offset);
}
SA_EXPORT int32_t sa_bio_read(intptr_t h, void* buffer, int32_t count) {
    return bio_read(h, buffer, count);
}
SA_EXPORT int32_t sa_bio_write(intptr_t, const void*, int32_t) { return SAE_UNSUPPORTED; }
// Ends the reader and closes its source; a handle that is not live is ignored.
SA_EXPORT void sa_bio_done(intptr_t h) { bio_done(h); }

// Frees what SA_CTRL_CAPTURE_TAKE handed out.
SA_EXPORT void sa_capture_free(sa_capture* capture) {
    if (!capture) return;
    // Only the samples are freed; the record itself stays the caller's. Clearing the pointer makes
    // a second call harmless, as free accepts null.
    std::free(capture->samples);
    capture->samples = nullptr;
}
