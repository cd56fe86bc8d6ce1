// Rectangles compare and print by value in the tests (found by argument lookup).
#pragma once

#include <ostream>

#include "quarn/graphics/rect.h"

inline bool operator==(const wmt_rect& a, const wmt_rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

inline void PrintTo(const wmt_rect& r, std::ostream* os) {
    *os << "(" << r.x << "," << r.y << "," << r.w << "," << r.h << ")";
}
