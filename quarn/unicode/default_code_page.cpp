// The code page that id 0 stands for: the one of the UI language, read from the settings at
// every conversion so that a change of language takes effect at once. English takes the code
// page of a fallback language, simplified Chinese unless changed.
#include <atomic>

#include "quarn/guiservices/guiservices.h"
#include "quarn/unicode/decode_private.h"
#include "quarn/unicode/unicode.h"

namespace qn_unicode {
namespace {

constexpr int32_t kEnglish = 2;
constexpr int32_t kLastLanguage = 25;

// Code page of each language code 0..25; kEnglish defers to the fallback language.
constexpr int32_t kLanguageCodePages[kLastLanguage + 1] = {
    4, 5, -1, 11, 10, 6, 7, 8, 8, 8, 8, 8, 8, 8, 8, 9, 12, 16, 16, 3, 17, 3, 15, 9, 14, 13,
};

std::atomic<int32_t> g_fallback_language{0};

int32_t code_page_of(int32_t language) {
    if (language < 0 || language > kLastLanguage) return QN_CP_UTF8;
    if (language == kEnglish) {
        // The fallback may itself be English; UTF-8 then rather than a loop.
        const int32_t fallback = g_fallback_language.load();
        return fallback == kEnglish ? QN_CP_UTF8 : kLanguageCodePages[fallback];
    }
    return kLanguageCodePages[language];
}

}  // namespace

int32_t resolve_code_page(int32_t code_page) {
    return code_page == QN_CP_DEFAULT ? qn_converts_default_code_page() : code_page;
}

}  // namespace qn_unicode

int32_t qn_converts_default_code_page(void) {
    return qn_unicode::code_page_of(int32_t(sys_data_get(SYS_DATA_LANGUAGE)));
}

void qn_converts_set_fallback_language(int32_t language) {
    if (language >= 0 && language <= qn_unicode::kLastLanguage)
        qn_unicode::g_fallback_language.store(language);
}
