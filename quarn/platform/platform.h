// Platform start and end, and the host render classes: `qn_render_gdi`, a drawing target with
// a window thread of its own, registered at start-up but never opened by the system, and the
// forwarding calls to the render object of kind 2.
#pragma once

#include <cstdint>

#include "quarn/input/input.h"

struct qn_render_surface {
    void* pixels;
    int32_t width;
    int32_t height;
    int32_t pitch;
    int32_t bits_per_pixel;
    int32_t reserved;
};

struct qn_render;
struct qn_render_ops {
    int32_t (*open)(qn_render* self, int32_t width, int32_t height);
    int32_t (*close)(qn_render* self);
    int32_t (*reserved3)(qn_render* self);
    int32_t (*reserved4)(qn_render* self);
    qn_render_surface* (*get_surface)(qn_render* self);
    void (*flush)(qn_render* self);
    void (*release_surface)(qn_render* self);
};

// Head shared by every render class: the class head, then the seven slots.
struct qn_render {
    qn_class_desc head;
    qn_render_ops ops;
};

extern const qn_class_desc qn_render_gdi_class;
int32_t qn_render_gdi_register(void);
int32_t qn_render_gdi_unregister(void);

int32_t qn_platform_init(void);
int32_t qn_platform_done(void);

// Makes and opens a render object of kind 2 at 360x480, then makes the event source of kind 3
// and answers it. The running system draws through the host window instead.
void* qn_render_init(void);
void qn_render_done(void);
qn_render_surface* qn_render_get_surface(void);
void qn_render_release_surface(void);
void qn_render_flush(void);
int32_t qn_render_op3(void);
int32_t qn_render_op4(void);
