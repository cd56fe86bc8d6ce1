// The scroller animates a two-dimensional integer position over time: a timed scroll eased by a
// viscous-fluid curve, or a fling whose duration and distance follow from the release speed
// through a fixed deceleration model and whose course follows a precomputed spline table. All
// arithmetic is in 32-bit floats except the fling distance, which is a double.
#pragma once

#include <cstdint>

struct wmt_fling_params {
    uint32_t time;
    int32_t x, y;
    int32_t min_x, max_x, min_y, max_y;
    float vx, vy;  // units per second
};

struct wmt_scroller {
    int32_t mode;  // 0 timed scroll, 1 fling
    int32_t start_x, start_y;
    int32_t final_x, final_y;
    int32_t min_x, max_x, min_y, max_y;
    int32_t cur_x, cur_y;
    uint32_t start_time;
    int32_t duration;
    float inv_duration;
    float delta_x, delta_y;
    int32_t finished;
    int32_t flywheel;  // a new fling adds the running speed
    float velocity;
    float cur_velocity;
    int32_t distance;
    float friction;
    float deceleration;
    float physical_coeff;
};

int32_t wmt_easing_init(void);
wmt_scroller* wmt_scroller_create(void);
int32_t wmt_scroller_destroy(wmt_scroller* s);
int32_t wmt_scroller_start(wmt_scroller* s, uint32_t time, int32_t x, int32_t y, int32_t dx,
                           int32_t dy, int32_t duration);
int32_t wmt_scroller_fling(wmt_scroller* s, const wmt_fling_params* p);
int32_t wmt_scroller_fling_snap(wmt_scroller* s, const wmt_fling_params* p, int32_t step,
                                int32_t count);
// 1 when the motion had already finished before this call, else 0.
int32_t wmt_scroller_step(wmt_scroller* s, uint32_t time);
int32_t wmt_scroller_abort(wmt_scroller* s);
int32_t wmt_scroller_finished(const wmt_scroller* s);
int32_t wmt_scroller_cur_x(const wmt_scroller* s);
int32_t wmt_scroller_cur_y(const wmt_scroller* s);
int32_t wmt_scroller_get_x(const wmt_scroller* s);
int32_t wmt_scroller_get_y(const wmt_scroller* s);
int32_t wmt_scroller_get_min_x(const wmt_scroller* s);
int32_t wmt_scroller_get_max_x(const wmt_scroller* s);
int32_t wmt_scroller_get_min_y(const wmt_scroller* s);
int32_t wmt_scroller_get_max_y(const wmt_scroller* s);
float wmt_scroller_velocity(const wmt_scroller* s, uint32_t time);
int32_t wmt_scroller_fling_direction(const wmt_scroller* s, int32_t* dir_x, int32_t* dir_y);

float wmt_viscous_fluid(float x);
int32_t wmt_fling_duration(const wmt_scroller* s, float speed);
double wmt_fling_distance(const wmt_scroller* s, float speed);
double wmt_fling_log(const wmt_scroller* s, float speed);
float wmt_decel_coeff(float friction);
int32_t wmt_nearest(double value);
int32_t wmt_sign(float value);
// The offset from position to the snap point chosen in the ascending positions; 0 when the
// position lies in no gap. fraction is out of 1024.
int32_t wmt_snap_offset(int32_t direction, int32_t fraction, int32_t position, int32_t count,
                        const int32_t* positions);

// The position table (101 entries) built by wmt_easing_init.
const float* wmt_easing_table(void);
