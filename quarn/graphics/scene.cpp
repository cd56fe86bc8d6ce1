// The scene's life: engine start-up and shutdown, creation with its translator and scroller,
// the display handle, the current screen and the render options. The record and its state are
// one allocation, the state right behind the record.
#include "quarn/graphics/scene.h"

#include <cstring>

#include "quarn/graphics/pool.h"

namespace {

struct scene_block {
    wmt_scene scene;
    wmt_scene_state state;
};

struct option_row {
    const char* key;
    int32_t wmt_scene_state::*field;
};
constexpr option_row kOptions[] = {
    {.key = "render_all", .field = &wmt_scene_state::render_all},
    {.key = "render_fps", .field = &wmt_scene_state::render_fps},
};

const option_row* find_option(const char* key) {
    if (!key) return nullptr;
    for (const option_row& row : kOptions) {
        if (std::strcmp(row.key, key) == 0) return &row;
    }
    return nullptr;
}

}  // namespace

int32_t wmt_init(intptr_t display) {
    wmt_mem_init(display);  // without a pool the views are simply not drawn
    wmt_easing_init();      // before any scroller: creation reads the screen density
    return 0;
}

int32_t wmt_deinit(intptr_t display) {
    wmt_mem_deinit(display);
    return 0;
}

wmt_scene* wmt_scene_create(const char* name) {
    auto* block = static_cast<scene_block*>(wmt_malloc(sizeof(scene_block)));
    if (!block) return nullptr;
    *block = scene_block{};
    wmt_scene* scene = &block->scene;
    scene->name = name;
    scene->state = &block->state;
    scene->translator = wmt_translator_create();
    if (!scene->translator) {
        wmt_free(block);
        return nullptr;
    }
    scene->state->scroller = wmt_scroller_create();  // without one the scene animates nothing
    scene->state->scroll_ended = 1;
    return scene;
}

int32_t wmt_scene_destroy(wmt_scene* scene) {
    if (!scene) return -1;
    if (scene->state->scroller) wmt_scroller_destroy(scene->state->scroller);
    wmt_translator_destroy(scene->translator);
    wmt_free(scene);  // the record heads the block
    return 0;
}

intptr_t wmt_scene_set_display(wmt_scene* scene, intptr_t display) {
    if (!scene) return 0;
    const intptr_t previous = scene->display;
    scene->display = display;
    return previous;
}

intptr_t wmt_scene_get_display(wmt_scene* scene) { return scene ? scene->display : 0; }

wmt_screen* wmt_scene_set_screen(wmt_scene* scene, wmt_screen* screen) {
    if (!scene) return nullptr;
    wmt_screen* previous = scene->screen;
    scene->screen = screen;
    if (screen) {
        screen->scene = scene;
    } else {
        scene->state->touch_target = nullptr;
        scene->state->touch_screen = nullptr;
        scene->state->scroll_target = nullptr;
    }
    return previous;
}

wmt_screen* wmt_scene_get_screen(wmt_scene* scene) { return scene ? scene->screen : nullptr; }

int32_t wmt_scene_set_option(wmt_scene* scene, const char* key, int32_t value) {
    if (!scene) return -1;
    const option_row* row = find_option(key);
    if (!row) return 0;
    scene->state->*(row->field) = value;
    if (row->field == &wmt_scene_state::render_fps) {
        scene->state->frame_period = value != 0 ? 1000 / value : 0;
    }
    return 0;
}

int32_t wmt_scene_get_option(wmt_scene* scene, const char* key) {
    if (!scene) return 0;
    const option_row* row = find_option(key);
    return row ? scene->state->*(row->field) : 0;
}
