// qn_list_sort: the three-way-partition quicksort (median of three, ninther above 40 items,
// insertion sort below 7 and after a partition that swapped nothing), run on item indexes so
// it works across chunks. Callers may see the order of equal items, so every step, including
// which comparisons are made, follows the classic Bentley-McIlroy form exactly.
#include <algorithm>
#include <cstring>

#include "quarn/system/list_private.h"

namespace {

struct sorter {
    qn_list* list;
    qn_list_compare compare;

    uint8_t* at(int32_t i) const { return qn_list_item_at(list, i); }
    int32_t cmp(int32_t a, int32_t b) const { return compare(at(a), at(b)); }

    void swap(int32_t a, int32_t b) const {
        if (a == b) return;
        uint8_t* p = at(a);
        uint8_t* q = at(b);
        uint8_t tmp[64];
        for (size_t left = size_t(list->item_size); left > 0;) {
            size_t n = std::min(left, sizeof tmp);
            std::memcpy(tmp, p, n);
            std::memcpy(p, q, n);
            std::memcpy(q, tmp, n);
            p += n;
            q += n;
            left -= n;
        }
    }

    // Exchanges the n items from a with the n items from b, item by item.
    void swap_run(int32_t a, int32_t b, int32_t n) const {
        for (int32_t i = 0; i < n; ++i) swap(a + i, b + i);
    }

    void insertion_sort(int32_t s, int32_t n) const {
        for (int32_t i = s + 1; i < s + n; ++i)
            for (int32_t j = i; j > s && cmp(j - 1, j) > 0; --j) swap(j, j - 1);
    }

    int32_t med3(int32_t a, int32_t b, int32_t c) const {
        if (cmp(a, b) < 0) return cmp(b, c) < 0 ? b : (cmp(a, c) < 0 ? c : a);
        return cmp(b, c) > 0 ? b : (cmp(a, c) < 0 ? a : c);
    }

    int32_t choose_pivot(int32_t s, int32_t n) const {
        int32_t m = s + n / 2;
        if (n > 7) {
            int32_t lo = s;
            int32_t hi = s + n - 1;
            if (n > 40) {
                int32_t d = n / 8;
                lo = med3(lo, lo + d, lo + 2 * d);
                m = med3(m - d, m, m + d);
                hi = med3(hi - 2 * d, hi - d, hi);
            }
            m = med3(lo, m, hi);
        }
        return m;
    }

    void sort(int32_t s, int32_t n) const {
        for (;;) {
            if (n < 7) {
                insertion_sort(s, n);
                return;
            }
            swap(s, choose_pivot(s, n));  // the pivot stands at s from here on
            int32_t a = s + 1, b = s + 1, c = s + n - 1, d = s + n - 1;
            bool swapped = false;
            for (;;) {
                int32_t r;
                while (b <= c && (r = cmp(b, s)) <= 0) {
                    if (r == 0) {
                        swap(a++, b);
                        swapped = true;
                    }
                    ++b;
                }
                while (b <= c && (r = cmp(c, s)) >= 0) {
                    if (r == 0) {
                        swap(c, d--);
                        swapped = true;
                    }
                    --c;
                }
                if (b > c) break;
                swap(b++, c--);
                swapped = true;
            }
            if (!swapped) {
                insertion_sort(s, n);
                return;
            }
            const int32_t end = s + n;
            int32_t r = std::min(a - s, b - a);
            swap_run(s, b - r, r);
            r = std::min(d - c, end - 1 - d);
            swap_run(b, end - r, r);
            if (b - a > 1) sort(s, b - a);
            if (d - c <= 1) return;
            s = end - (d - c);
            n = d - c;
        }
    }
};

}  // namespace

int32_t qn_list_sort(qn_list* list, qn_list_compare compare, int32_t start, int32_t number) {
    if (!list || !compare) return -1;
    // A range reaching past the items would touch slots that may not even be allocated.
    if (start < 0 || number < 0 || int64_t(start) + number > list->count) return -1;
    if (number > 1) sorter{list, compare}.sort(start, number);
    return 0;
}
