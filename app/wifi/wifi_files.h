// The Wi-Fi service's two answer files: the saved networks ("id\tname\taddress\tflags") and the
// scan result ("address\tfrequency\tsignal\tflags\tname"), each behind a heading line. Names
// are broadcast by any access point nearby, so every field is cut to its width, "\x" escapes
// are decoded with a bound, and a line longer than the line buffer is skipped whole.
#pragma once

#include <cstddef>
#include <cstdint>

struct qn_list;
struct qn_wifi_network;

enum : int32_t { QN_WIFI_LINE_BYTES = 1024 };

// Append the saved networks of the file (rows with their name and id; no address yet). Nothing
// for a missing file; "list is null" is logged for a null list.
void wifi_parse_network_list(const char* path, qn_list* list);
// Merges the scan result into the rows (same name: the stronger signal wins, else a new row at
// the end), then drops every row without an address, the file missing or not.
void wifi_parse_scan_list(const char* path, qn_list* list);
// The same over a text in memory (`size` bytes, no terminator needed); the fuzz target's way in.
void wifi_parse_network_text(const char* text, size_t size, qn_list* list);
void wifi_parse_scan_text(const char* text, size_t size, qn_list* list);
// Decodes "\xHH" escapes of `in` into `out` (`out_bytes` with the terminator): the decoded
// length. Other characters are copied; the output is always terminated.
int32_t wifi_decode_name(const char* in, size_t in_bytes, char* out, size_t out_bytes);
// The security a scan row's flags name: 0 open (WEP too), 1 WPA/WPA2, 2 WPA/WPA2 with EAP.
int32_t wifi_security_of(const char* flags);
