// The SDL2 window: one resizable window whose client area shows the 360x480 front buffer
// stretched, the mouse as touch, and keys handed on as desktop virtual-key numbers so the key
// tables of the event source stay as they are.
//
// How frames reach the window (QN_RENDERER): "renderer" SDL's accelerated renderer, "software"
// SDL's software renderer, "surface" the window surface, copied and scaled by the CPU. Without a
// choice (or "auto") the accelerated renderer is taken, with vsync, unless it turns out to be
// OpenGL drawn by the CPU (Mesa's llvmpipe, softpipe or swrast on a machine without a GPU): then
// the window surface, which costs a fraction of it. SDL's own SDL_RENDER_DRIVER still picks the
// renderer's driver.
#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "quarn/host/backend.h"

namespace {

SDL_Window* g_window = nullptr;
SDL_Renderer* g_renderer = nullptr;
SDL_Texture* g_texture = nullptr;
bool g_use_surface = false;
bool g_vsync = false;
std::atomic<bool> g_video_up{false};
uint32_t g_wake_event = 0;

struct key_row {
    SDL_Scancode scancode;
    uint32_t vk;
};

// Scancodes, not key symbols: the numeric pad must give its own numbers with Num Lock off too.
constexpr key_row kKeys[] = {
    {SDL_SCANCODE_BACKSPACE, 8},  {SDL_SCANCODE_TAB, 9},       {SDL_SCANCODE_RETURN, 13},
    {SDL_SCANCODE_KP_ENTER, 13},  {SDL_SCANCODE_ESCAPE, 27},   {SDL_SCANCODE_SPACE, 32},
    {SDL_SCANCODE_PAGEUP, 33},    {SDL_SCANCODE_PAGEDOWN, 34}, {SDL_SCANCODE_END, 35},
    {SDL_SCANCODE_HOME, 36},      {SDL_SCANCODE_LEFT, 37},     {SDL_SCANCODE_UP, 38},
    {SDL_SCANCODE_RIGHT, 39},     {SDL_SCANCODE_DOWN, 40},     {SDL_SCANCODE_INSERT, 45},
    {SDL_SCANCODE_DELETE, 46},    {SDL_SCANCODE_KP_0, 96},     {SDL_SCANCODE_KP_1, 97},
    {SDL_SCANCODE_KP_2, 98},      {SDL_SCANCODE_KP_3, 99},     {SDL_SCANCODE_KP_4, 100},
    {SDL_SCANCODE_KP_5, 101},     {SDL_SCANCODE_KP_6, 102},    {SDL_SCANCODE_KP_7, 103},
    {SDL_SCANCODE_KP_8, 104},     {SDL_SCANCODE_KP_9, 105},    {SDL_SCANCODE_F1, 112},
    {SDL_SCANCODE_F2, 113},       {SDL_SCANCODE_F3, 114},      {SDL_SCANCODE_F4, 115},
    {SDL_SCANCODE_F5, 116},       {SDL_SCANCODE_F6, 117},      {SDL_SCANCODE_F7, 118},
    {SDL_SCANCODE_F8, 119},       {SDL_SCANCODE_F9, 120},      {SDL_SCANCODE_F10, 121},
    {SDL_SCANCODE_F11, 122},      {SDL_SCANCODE_F12, 123},
};

uint32_t virtual_key(const SDL_Keysym& sym) {
    for (const key_row& row : kKeys)
        if (row.scancode == sym.scancode) return row.vk;
    if (sym.scancode >= SDL_SCANCODE_A && sym.scancode <= SDL_SCANCODE_Z)
        return 'A' + (sym.scancode - SDL_SCANCODE_A);
    if (sym.scancode >= SDL_SCANCODE_1 && sym.scancode <= SDL_SCANCODE_9)
        return '1' + (sym.scancode - SDL_SCANCODE_1);
    if (sym.scancode == SDL_SCANCODE_0) return '0';
    return 0;
}

// OpenGL whose renderer string names one of Mesa's CPU rasterisers.
bool cpu_drawn_gl(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using get_string_fn = const unsigned char* (*)(unsigned int);
    auto get_string = reinterpret_cast<get_string_fn>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* text = get_string ? get_string(0x1F01 /* GL_RENDERER */) : nullptr;
    if (!text) return false;
    const char* name = reinterpret_cast<const char*>(text);
    return std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") ||
           std::strstr(name, "swrast") || std::strstr(name, "Software Rasterizer");
}

// Mesa's OpenGL drivers keep some of what they allocate only in their own static data (the
// heap of the machine code they generate, for one) and never free it; when the display closes
// at the end, the driver is unloaded and that memory is left behind with nothing pointing to it,
// so a leak check at exit would count it against the program. The drivers SDL loaded for the
// window stay loaded until the process ends, their memory still held where they keep it.
void keep_gl_drivers_loaded() {
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            const char* name = info->dlpi_name;
            if (name && std::strstr(name, "/dri/") && std::strstr(name, "_dri.so"))
                static_cast<std::vector<std::string>*>(out)->push_back(name);
            return 0;
        },
        &drivers);
    // Never closed: the flag keeps the driver mapped whatever its loader does later.
    for (const std::string& driver : drivers)
        dlopen(driver.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

intptr_t pack_position(int x, int y) {
    return intptr_t(uint32_t(uint16_t(int16_t(x))) | (uint32_t(uint16_t(int16_t(y))) << 16));
}

int32_t sdl_create(int32_t width, int32_t height, const char* title) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return -1;
    g_window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                height, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!g_window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return -1;
    }
    g_wake_event = SDL_RegisterEvents(1);
    const char* choice = std::getenv("QN_RENDERER");
    const std::string_view mode = choice && *choice ? choice : "auto";
    g_use_surface = mode == "surface";
    g_vsync = false;
    if (!g_use_surface) {
        const bool software = mode == "software";
        if (!software) {
            g_renderer = SDL_CreateRenderer(g_window, -1,
                                            SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
            if (g_renderer && mode == "auto" && !std::getenv("SDL_RENDER_DRIVER") &&
                cpu_drawn_gl(g_renderer)) {
                SDL_DestroyRenderer(g_renderer);
                g_renderer = nullptr;
                g_use_surface = true;
            }
        }
        if (!g_renderer && !g_use_surface)
            g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_SOFTWARE);
        if (g_renderer) {
            SDL_RendererInfo info{};
            SDL_GetRendererInfo(g_renderer, &info);
            g_vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
            g_texture = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STREAMING, width, height);
            qn_log_info("qn_host", "renderer %s%s\n", info.name, g_vsync ? " (vsync)" : "");
        }
    }
    if (g_use_surface) {
        if (SDL_GetWindowSurface(g_window)) {
            qn_log_info("qn_host", "renderer window surface\n");
            g_video_up = true;
            return 0;
        }
        g_use_surface = false;
    }
    if (!g_renderer || !g_texture) {
        if (g_renderer) SDL_DestroyRenderer(g_renderer);
        SDL_DestroyWindow(g_window);
        g_window = nullptr;
        g_renderer = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return -1;
    }
    g_video_up = true;
    return 0;
}

void sdl_destroy() {
    g_video_up = false;
    keep_gl_drivers_loaded();  // whichever the window and its renderers loaded
    if (g_texture) SDL_DestroyTexture(g_texture);
    if (g_renderer) SDL_DestroyRenderer(g_renderer);
    if (g_window) SDL_DestroyWindow(g_window);
    g_texture = nullptr;
    g_renderer = nullptr;
    g_window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The time an event happened, on the system tick: gesture velocities need the moment of the
// input, not the moment the pump got round to it.
uint32_t event_time(uint32_t sdl_timestamp) {
    uint32_t age = SDL_GetTicks() - sdl_timestamp;
    if (age > 1000) age = 0;  // a clock oddity: fall back to now
    return qn_get_tick_count() - age;
}

bool sdl_next(qn_host_msg* msg) {
    SDL_Event ev;
    if (!SDL_PollEvent(&ev)) return false;
    *msg = {QN_WM_OTHER, 0, 0, event_time(ev.common.timestamp)};
    switch (ev.type) {
    case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) msg->message = QN_WM_CLOSE;
        else if (ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            msg->message = QN_WM_PAINT;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        uint32_t vk = virtual_key(ev.key.keysym);
        if (!vk) break;
        msg->message = ev.type == SDL_KEYDOWN ? QN_WM_KEYDOWN : QN_WM_KEYUP;
        msg->wparam = vk;
        // Repeat count in the low 16 bits, as the desktop reports it.
        msg->lparam = 1;
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (ev.button.button != SDL_BUTTON_LEFT) break;
        msg->message = ev.type == SDL_MOUSEBUTTONDOWN ? QN_WM_LBUTTONDOWN : QN_WM_LBUTTONUP;
        msg->lparam = pack_position(ev.button.x, ev.button.y);
        break;
    case SDL_MOUSEMOTION:
        msg->message = QN_WM_MOUSEMOVE;
        msg->lparam = pack_position(ev.motion.x, ev.motion.y);
        break;
    default:
        break;
    }
    return true;
}

void surface_present(const uint32_t* front, int32_t width, int32_t height) {
    SDL_Surface* window = SDL_GetWindowSurface(g_window);  // a new one after each resize
    if (!window) return;
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(front), width,
                                                            height, 32, width * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
    if (!frame) return;
    SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
    if (window->w == width && window->h == height)
        SDL_BlitSurface(frame, nullptr, window, nullptr);
    else
        SDL_BlitScaled(frame, nullptr, window, nullptr);
    SDL_FreeSurface(frame);
    SDL_UpdateWindowSurface(g_window);
}

void sdl_present(const uint32_t* front, int32_t width, int32_t height) {
    if (g_use_surface) return surface_present(front, width, height);
    if (!g_renderer || !g_texture) return;
    SDL_UpdateTexture(g_texture, nullptr, front, width * 4);
    SDL_RenderClear(g_renderer);
    SDL_RenderCopy(g_renderer, g_texture, nullptr, nullptr);
    SDL_RenderPresent(g_renderer);
    (void)height;
}

void sdl_client_size(int32_t* w, int32_t* h) {
    int cw = 0, ch = 0;
    if (g_window) SDL_GetWindowSize(g_window, &cw, &ch);
    *w = cw;
    *h = ch;
}

void sdl_capture(bool on) { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }

void sdl_wait(uint32_t ms) {
    if (g_video_up) SDL_WaitEventTimeout(nullptr, int(ms));  // a null event only peeks
}

void sdl_wake() {
    if (!g_video_up || g_wake_event == uint32_t(-1)) return;
    SDL_Event ev{};
    ev.type = g_wake_event;
    SDL_PushEvent(&ev);
}

bool sdl_vsync() { return g_vsync; }

}  // namespace

const qn_window_backend qn_sdl_backend = {
    .name = "sdl",
    .create = sdl_create,
    .destroy = sdl_destroy,
    .next_message = sdl_next,
    .present = sdl_present,
    .client_size = sdl_client_size,
    .set_capture = sdl_capture,
    .wait = sdl_wait,
    .wake = sdl_wake,
    .vsync = sdl_vsync,
};
