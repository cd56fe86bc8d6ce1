// The scroller's two motions. A timed scroll eases from start to final over its duration; a fling
// follows the spline table over the duration its speed gives and is clamped to its bounds at
// every step. Starting a fling while one runs in the same direction adds the running speed.
//
//   idle (finished) --start/fling--> running --step reaches the end--> finished (answers 0)
//                                     ^   |                            next step answers 1
//                                     +---+ step before the end
#include "quarn/graphics/scroller.h"

#include <algorithm>
#include <cmath>

#include "quarn/graphics/pool.h"

namespace {

int32_t clamp_to(int32_t v, int32_t lo, int32_t hi) {
    // Lowered to the maximum first, then raised to the minimum: the minimum wins when they cross.
    return std::max(std::min(v, hi), lo);
}

int32_t elapsed_since(uint32_t start, uint32_t now) { return int32_t(now - start); }

// The spline's distance and velocity coefficients at the fraction t of the fling.
void spline_at(float t, float* distance_coeff, float* velocity_coeff) {
    const float* table = wmt_easing_table();
    int32_t index = int32_t(t * 100.0f);
    if (index < 0) index = 0;  // a step dated before the start reads the first entry
    if (index > 99) {
        *velocity_coeff = 0.0f;
        *distance_coeff = 1.0f;
        return;
    }
    const float t_inf = float(index) / 100.0f;
    const float t_sup = float(index + 1) / 100.0f;
    const float d_inf = table[index];
    const float d_sup = table[index + 1];
    *velocity_coeff = (d_sup - d_inf) / (t_sup - t_inf);
    *distance_coeff = d_inf + (t - t_inf) * *velocity_coeff;
}

// Adds the running fling's speed to a new one that points the same way on both axes.
void add_running_speed(const wmt_scroller* s, uint32_t time, float* vx, float* vy) {
    const float dx = float(s->final_x - s->start_x);
    const float dy = float(s->final_y - s->start_y);
    const float length = std::sqrt(dx * dx + dy * dy);
    // A motion without extent has no direction: it contributes nothing.
    if (length == 0.0f) return;
    const float speed = wmt_scroller_velocity(s, time);
    const float ox = dx / length * speed;
    const float oy = dy / length * speed;
    if (wmt_sign(*vx) == wmt_sign(ox) && wmt_sign(*vy) == wmt_sign(oy)) {
        *vx += ox;
        *vy += oy;
    }
}

}  // namespace

wmt_scroller* wmt_scroller_create(void) {
    auto* s = static_cast<wmt_scroller*>(wmt_malloc(sizeof(wmt_scroller)));
    if (!s) return nullptr;
    *s = wmt_scroller{};
    s->finished = 1;
    s->flywheel = 1;
    s->friction = 0.015f;
    s->deceleration = wmt_decel_coeff(0.015f);
    s->physical_coeff = wmt_decel_coeff(0.84f);
    return s;
}

int32_t wmt_scroller_destroy(wmt_scroller* s) {
    if (!s) return -1;
    wmt_free(s);
    return 0;
}

int32_t wmt_scroller_start(wmt_scroller* s, uint32_t time, int32_t x, int32_t y, int32_t dx,
                           int32_t dy, int32_t duration) {
    if (!s) return -1;
    s->mode = 0;
    s->finished = 0;
    s->start_time = time;
    s->duration = duration;
    s->start_x = s->cur_x = x;
    s->start_y = s->cur_y = y;
    s->final_x = x + dx;
    s->final_y = y + dy;
    s->delta_x = float(dx);
    s->delta_y = float(dy);
    s->inv_duration = duration != 0 ? 1.0f / float(duration) : 0.0f;
    return 0;
}

int32_t wmt_scroller_fling(wmt_scroller* s, const wmt_fling_params* p) {
    if (!s || !p) return -1;
    float vx = p->vx, vy = p->vy;
    if (s->flywheel && !s->finished) add_running_speed(s, p->time, &vx, &vy);

    s->mode = 1;
    s->finished = 0;
    const float velocity = std::sqrt(vx * vx + vy * vy);
    s->velocity = velocity;
    s->duration = wmt_fling_duration(s, velocity);
    s->start_time = p->time;
    s->start_x = s->cur_x = p->x;
    s->start_y = s->cur_y = p->y;

    const float cx = velocity == 0.0f ? 1.0f : vx / velocity;
    const float cy = velocity == 0.0f ? 1.0f : vy / velocity;
    const double total = wmt_fling_distance(s, velocity);
    s->distance = int32_t(total * wmt_sign(velocity));

    s->min_x = p->min_x;
    s->max_x = p->max_x;
    s->min_y = p->min_y;
    s->max_y = p->max_y;
    s->final_x = clamp_to(p->x + wmt_nearest(total * cx), s->min_x, s->max_x);
    s->final_y = clamp_to(p->y + wmt_nearest(total * cy), s->min_y, s->max_y);
    return 0;
}

int32_t wmt_scroller_fling_snap(wmt_scroller* s, const wmt_fling_params* p, int32_t step,
                                int32_t count) {
    if (wmt_scroller_fling(s, p) != 0) return -1;
    // The callers count their position downwards from 0 with a negative step, so the open
    // intervals (step * (i + 1), step * i) are the pages below 0.
    for (int32_t i = 0; i + 1 < count; ++i) {
        const int64_t lo = int64_t(step) * (i + 1);
        const int64_t hi = int64_t(step) * i;
        if (lo < s->final_y && s->final_y < hi) {
            s->final_y = int32_t(p->vy > 0.0f ? hi : lo);
            break;
        }
    }
    return 0;
}

int32_t wmt_scroller_step(wmt_scroller* s, uint32_t time) {
    if (!s || s->finished) return 1;
    const int32_t elapsed = elapsed_since(s->start_time, time);
    if (elapsed >= s->duration) {
        s->cur_x = s->final_x;
        s->cur_y = s->final_y;
        s->finished = 1;
        return 0;
    }
    if (s->mode == 0) {
        const float v = wmt_viscous_fluid(float(elapsed) * s->inv_duration);
        s->cur_x = s->start_x + wmt_nearest(v * s->delta_x);
        s->cur_y = s->start_y + wmt_nearest(v * s->delta_y);
        return 0;
    }
    const float t = float(elapsed) / float(s->duration);
    float distance_coeff = 0.0f, velocity_coeff = 0.0f;
    spline_at(t, &distance_coeff, &velocity_coeff);
    s->cur_velocity = float(s->distance) * velocity_coeff / float(s->duration) * 1000.0f;
    s->cur_x = clamp_to(s->start_x + wmt_nearest(float(s->final_x - s->start_x) * distance_coeff),
                        s->min_x, s->max_x);
    s->cur_y = clamp_to(s->start_y + wmt_nearest(float(s->final_y - s->start_y) * distance_coeff),
                        s->min_y, s->max_y);
    if (s->cur_x == s->final_x && s->cur_y == s->final_y) s->finished = 1;
    return 0;
}

int32_t wmt_scroller_abort(wmt_scroller* s) {
    if (!s) return -1;
    s->cur_x = s->final_x;
    s->cur_y = s->final_y;
    s->finished = 1;
    return 0;
}

int32_t wmt_scroller_finished(const wmt_scroller* s) { return s ? s->finished : 1; }
int32_t wmt_scroller_cur_x(const wmt_scroller* s) { return s ? s->cur_x : 0; }
int32_t wmt_scroller_cur_y(const wmt_scroller* s) { return s ? s->cur_y : 0; }
int32_t wmt_scroller_get_x(const wmt_scroller* s) { return s ? s->cur_x : 0; }
int32_t wmt_scroller_get_y(const wmt_scroller* s) { return s ? s->cur_y : 0; }
int32_t wmt_scroller_get_min_x(const wmt_scroller* s) { return s ? s->min_x : 0; }
int32_t wmt_scroller_get_max_x(const wmt_scroller* s) { return s ? s->max_x : 0; }
int32_t wmt_scroller_get_min_y(const wmt_scroller* s) { return s ? s->min_y : 0; }
int32_t wmt_scroller_get_max_y(const wmt_scroller* s) { return s ? s->max_y : 0; }

float wmt_scroller_velocity(const wmt_scroller* s, uint32_t time) {
    if (!s) return 0.0f;
    if (s->mode == 1) return s->cur_velocity;
    return s->velocity - float(elapsed_since(s->start_time, time)) * s->deceleration / 2000.0f;
}

int32_t wmt_scroller_fling_direction(const wmt_scroller* s, int32_t* dir_x, int32_t* dir_y) {
    if (!s || s->mode != 1) return -1;
    // Per axis: the page ahead when the fling ends past the midpoint towards the bound, else
    // back to the start; the distance is what would remain to travel to that target.
    auto axis = [](int32_t start, int32_t final, int32_t lo, int32_t hi, int32_t* dir) {
        int32_t target;
        if (final > start) {
            const int32_t mid = start + (hi - start) / 2;
            *dir = final >= mid ? 1 : 0;
            target = *dir ? hi : start;
        } else {
            const int32_t mid = start + (lo - start) / 2;
            *dir = final <= mid ? -1 : 0;
            target = *dir ? lo : start;
        }
        return target - final;
    };
    int32_t dx = 0, dy = 0;
    const int32_t distance_x = axis(s->start_x, s->final_x, s->min_x, s->max_x, &dx);
    const int32_t distance_y = axis(s->start_y, s->final_y, s->min_y, s->max_y, &dy);
    if (dir_x) *dir_x = dx;
    if (dir_y) *dir_y = dy;
    return (distance_x == 0 && distance_y == 0) ? -1 : 0;
}
