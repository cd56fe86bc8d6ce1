// Parse of a reply's header text: the status line, then up to ten recognised header lines.
// Names compare case-sensitively; a name's value starts after the blanks that follow its colon.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "online/http/http.h"

namespace {

// Turns the text of a reply's header into the fields of an http_response_header. header_parse
// reads the status line first, then walks the text from one carriage return to the next and hands
// each line to apply_line, which looks the name up in the rows table and stores the value as an
// owned text or a number. The same table drives header_destruct, so a text field added as a row is
// both parsed and freed. Callers reach the parser through the object's parse slot, which
// header_construct fills.
struct header_row {
    const char* name;
    char* http_response_header::*text;
    int32_t http_response_header::*number;
};

// Each row sets exactly one of text and number, and apply_line tests text first. The colon is part
// of the name, so "Age:" can't match a longer name that begins with the same letters.
const header_row rows[] = {
    {.name = "Accept-Ranges:", .text = &http_response_header::accept_ranges, .number = nullptr},
    {.name = "Age:", .text = nullptr, .number = &http_response_header::age},
    {.name = "Connection:", .text = &http_response_header::connection, .number = nullptr},
    {.name = "Content-Encoding:",
     .text = &http_response_header::content_encoding,
     .number = nullptr},
    {.name = "Content-Type:", .text = &http_response_header::content_type, .number = nullptr},
    {.name = "Content-Length:", .text = nullptr, .number = &http_response_header::content_length},
    {.name = "Date:", .text = &http_response_header::date, .number = nullptr},
    {.name = "ETag:", .text = &http_response_header::etag, .number = nullptr},
    {.name = "Server:", .text = &http_response_header::server, .number = nullptr},
    {.name = "Last-Modified:", .text = &http_response_header::last_modified, .number = nullptr},
};

const int recognised_line_budget = 10;

void replace_text(char** field, std::string value) {
    // The copy is made before the old text is freed, so a failed allocation keeps the earlier
    // value. The field must be null or malloc'd on entry; a repeated header line then replaces the
    // earlier one without a leak.
    char* copy = strdup(value.c_str());
    if (copy == nullptr) return;
    std::free(*field);
    *field = copy;
}

// The decimal value of the leading digits, held at INT32_MAX.
int32_t leading_number(const char* p, const char* end) {
    int64_t n = 0;
    // Capping at each digit keeps n * 10 + 9 far inside 64 bits: "5000000000" ends as 2147483647,
    // and text without a leading digit gives 0.
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        n = std::min<int64_t>(n * 10 + (*p - '0'), INT32_MAX);
    return int32_t(n);
}

// Only the first line is scanned, so a status line without a reason does not take the next
// line's name as its reason.
void parse_status_line(http_response_header* self, const char* data, size_t size) {
    char line[128];
    size_t length = 0;
    while (length < size && length < sizeof line - 1 && data[length] != '\r' &&
           data[length] != '\n' && data[length] != '\0')
        ++length;
    std::memcpy(line, data, length);
    line[length] = '\0';
    char version[9], reason[33];
    int code = 0;
    // The widths leave room for the terminator in version[9] and reason[33]. "HTTP/1.1 200 OK"
    // gives three items; "HTTP/2 200" gives two, so the code is stored while version and reason
    // keep what they held.
    int items = std::sscanf(line, "%8s %d %32s", version, &code, reason);
    if (items >= 2) self->code = code;
    if (items == 3) {
        replace_text(&self->version, version);
        replace_text(&self->reason, reason);
    }
}

bool apply_line(http_response_header* self, const char* line, const char* end) {
    for (const auto& row : rows) {
        size_t n = std::strlen(row.name);
        if (size_t(end - line) < n || std::memcmp(line, row.name, n) != 0) continue;
        const char* value = line + n;
        while (value < end && (*value == ' ' || *value == '\t')) ++value;
        if (row.text != nullptr)
            replace_text(&(self->*row.text), std::string(value, end));
        else
            self->*row.number = leading_number(value, end);
        return true;
    }
    return false;
}

int32_t header_parse(http_response_header* self, const char* data, size_t size) {
    if (self == nullptr || data == nullptr) return -1;
    parse_status_line(self, data, size);
    int budget = recognised_line_budget;
    size_t position = 0;
    while (budget > 0 && position < size) {
        const char* start = data + position;
        const auto* cr = static_cast<const char*>(std::memchr(start, '\r', size - position));
        // A last line without a carriage return is not read. Lines that match no row, such as
        // "HTTP/1.1 200 OK" on the first pass, cost no budget.
        if (cr == nullptr) break;
        if (apply_line(self, start, cr)) --budget;
        position = size_t(cr - data) + 1;
        if (position < size && data[position] == '\n') ++position;
    }
    return 0;
}

void* header_construct(void* self, va_list*) {
    static_cast<http_response_header*>(self)->parse = header_parse;
    return self;
}

void* header_destruct(void* self) {
    auto* h = static_cast<http_response_header*>(self);
    // These two come from the status line and have no row, so the loop below would miss them.
    std::free(h->version);
    std::free(h->reason);
    for (const auto& row : rows)
        if (row.text != nullptr) std::free(h->*row.text);
    return self;
}

}  // namespace

const obj_class http_response_header_class = {
    .size = sizeof(http_response_header),
    .construct = header_construct,
    .destruct = header_destruct,
    .clone = nullptr,
    .differ = nullptr,
    .is_a = obj_is_exactly,
};
