// A logical font over a FreeType font of Noto Sans ("z:\fonts\default.ttf" of the test's data
// tree), for tests that draw real text into reference pictures.
#pragma once

#include <gtest/gtest.h>

#include "quarn/graphics/graphics.h"

namespace qn_test {

class real_font {
public:
    real_font() {
        qn_font_log_register();
        qn_font_ft2_register();
        ft2_ = static_cast<qn_font*>(qn_class_create_object(QN_CLASS_FONT, "qn_font_ft2"));
        log_ = static_cast<qn_font*>(qn_class_create_object(QN_CLASS_FONT, "qn_font_log"));
        EXPECT_EQ(ft2_->ops.open(ft2_, nullptr, "z:\\fonts\\default.ttf", 16, 16), 0);
        log_->ops.open(log_, ft2_, "", 16, 16);
    }
    ~real_font() {
        qn_class_destroy_object(log_);
        qn_class_destroy_object(ft2_);
        qn_font_log_unregister();
        qn_font_ft2_unregister();
    }
    real_font(const real_font&) = delete;
    real_font& operator=(const real_font&) = delete;

    // Makes the canvas the font's target and the font the canvas's.
    void attach(qn_canvas* canvas) {
        log_->ops.set_canvas(log_, canvas);
        canvas->font = reinterpret_cast<qn_object*>(log_);
    }
    qn_font* get() { return log_; }

private:
    qn_font* ft2_ = nullptr;
    qn_font* log_ = nullptr;
};

}  // namespace qn_test
