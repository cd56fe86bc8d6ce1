// The no-skin list: theme images that the theme tint must leave alone, named one per line in the
// active theme's "no_skin_list.txt" relative to the theme root ("side_menu\bg.png"). The names
// stay inside the file's text block; a 16-bucket hash index with chain links finds them.
//
// The file comes with external theme packages, so it is bounded: at most 200 names are taken.
#include <cstring>
#include <mutex>

#include "quarn/fs/fs.h"
#include "quarn/graphics/image_load.h"
#include "quarn/guiservices/guiservices.h"
#include "quarn/host/host.h"

namespace {

constexpr const char* kTag = "qn_image_bitmap";
constexpr int32_t kBuckets = 16;

struct skin_list {
    std::mutex lock;  // guards everything below
    char* text;
    int32_t count;
    const char* names[QN_SKIN_LIST_MAX];
    int32_t heads[kBuckets];          // 0 empty, else 1 + name index
    int32_t links[QN_SKIN_LIST_MAX];  // 0 end, else 1 + index of the next name in the bucket
};

skin_list& list() {
    static skin_list l;
    return l;
}

void clear(skin_list& l) {
    qn_free(l.text);
    l.text = nullptr;
    l.count = 0;
    memset(l.names, 0, sizeof l.names);
    memset(l.heads, 0, sizeof l.heads);
    memset(l.links, 0, sizeof l.links);
}

bool starts_name(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A name runs from its first letter or digit to the end of its line.
void parse(skin_list& l) {
    bool inside = false;
    for (char* p = l.text; *p != '\0'; ++p) {
        if (inside) {
            if (*p == '\r' || *p == '\n') {
                *p = '\0';
                inside = false;
            }
        } else if (starts_name(*p)) {
            if (l.count == QN_SKIN_LIST_MAX) {
                qn_log_warn(kTag, "no_skin_list.txt: only the first %d names are used\n",
                            QN_SKIN_LIST_MAX);
                return;
            }
            l.names[l.count++] = p;
            inside = true;
        }
    }
}

void build_index(skin_list& l) {
    for (int32_t j = 0; j < l.count; ++j) {
        int32_t b = qn_str_hash(l.names[j]) & 0xF;
        if (l.heads[b] != 0) l.links[j] = l.heads[b];
        l.heads[b] = j + 1;
    }
}

// Reads the whole file into a new terminated block. 0, or the list's failure code.
int32_t read_text(qf_file* file, char** text) {
    qfseek(file, 0, 2);
    int32_t size = qftell(file);
    if (size <= 0) return -2;
    auto* block = static_cast<char*>(qn_malloc(static_cast<size_t>(size) + 1));
    if (block == nullptr) return -3;
    qfseek(file, 0, 0);
    int32_t n = qfread(block, 1, size, file);
    if (n <= 0) {
        qn_free(block);
        return -4;
    }
    block[n] = '\0';
    *text = block;
    return 0;
}

}  // namespace

int32_t qn_str_hash(const char* text) {
    uint32_t h = 5381;
    for (const char* p = text; *p != '\0'; ++p) {
        h = h * 33 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    }
    return static_cast<int32_t>(h & 0x7FFFFFFF);
}

int32_t qn_skin_list_load(void) {
    char path[QN_THEME_PATH_BYTES];
    if (qn_theme_root(path, "no_skin_list.txt") != 0) return -1;
    skin_list& l = list();
    std::lock_guard<std::mutex> guard(l.lock);
    // A load without the free of a theme switch before it must not leak the old block.
    clear(l);
    qf_file* file = qfopen(path, "rb");
    if (file == nullptr) return -1;
    char* text = nullptr;
    int32_t result = read_text(file, &text);
    // The file is closed on every path, the failing ones included.
    qfclose(file);
    if (result != 0) return result;
    l.text = text;
    parse(l);
    build_index(l);
    return 0;
}

void qn_skin_list_free(void) {
    skin_list& l = list();
    std::lock_guard<std::mutex> guard(l.lock);
    clear(l);
}

int32_t qn_skin_list_find(const char* name) {
    if (name == nullptr) return -1;
    skin_list& l = list();
    std::lock_guard<std::mutex> guard(l.lock);
    for (int32_t at = l.heads[qn_str_hash(name) & 0xF]; at != 0; at = l.links[at - 1]) {
        if (strcmp(l.names[at - 1], name) == 0) return 0;
    }
    return -1;
}

int32_t qn_skin_list_count(void) {
    skin_list& l = list();
    std::lock_guard<std::mutex> guard(l.lock);
    return l.count;
}
