// ASCII upper-casing for texts that compare without regard to case (product names, keys).
#include "quarn/system/utf.h"

char* qn_app_str_upper(char* text) {
    if (!text) return nullptr;
    for (char* p = text; *p; ++p) {
        if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
    }
    return text;
}
