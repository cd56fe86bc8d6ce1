// Readers of the simulation answer files. The parsing works on any source of lines, so tests
// can feed text from memory; the device operations feed it from the file layer.
#pragma once

#include <cstdint>

#include "quarn/device/device.h"

struct qf_file;

namespace qn_device_sim {

// Lines are read with a 260-byte buffer: a longer line arrives in pieces of at most 259
// characters, each piece counting as a line.
inline constexpr int32_t kLineBuffer = 260;

inline constexpr const char* kBtListPath = "..\\..\\data\\result\\bt_list.txt";
inline constexpr const char* kWifiNetworkPath = "..\\..\\data\\result\\wifi_network.txt";
inline constexpr const char* kWifiStatusPath = "..\\..\\data\\result\\wifi_status.txt";
inline constexpr const char16_t* kWifiResultPath = u"a:\\result\\wifi_result.txt";
inline constexpr const char* kBtNamePath = "z:\\bt_name";

// A source of lines as fgets gives them: at most size - 1 bytes, the line feed kept, the text
// terminated; null at the end.
class line_reader {
public:
    virtual ~line_reader() = default;
    virtual char* gets(char* buffer, int32_t size) = 0;
};

// Lines of an in-memory text.
class text_line_reader : public line_reader {
public:
    explicit text_line_reader(const char* text) : next_(text) {}
    char* gets(char* buffer, int32_t size) override;

private:
    const char* next_;
};

// Lines of a file opened read-only through the file layer; closed when the reader goes.
class file_line_reader : public line_reader {
public:
    explicit file_line_reader(const char* path);
    ~file_line_reader() override;
    file_line_reader(const file_line_reader&) = delete;
    file_line_reader& operator=(const file_line_reader&) = delete;
    bool is_open() const { return file_ != nullptr; }
    char* gets(char* buffer, int32_t size) override;

private:
    qf_file* file_;
};

// Saved-network list: a header line, then "id TAB SSID TAB BSSID TAB flags" per network.
int32_t wifi_current_id(line_reader& in);                    // id of the first [CURRENT], -1
int32_t wifi_id_by_ssid(line_reader& in, const char* ssid);  // id of that SSID, -1
int32_t wifi_history_empty(line_reader& in);                 // 1 without a network line
void wifi_list_saved(line_reader& in, qn_list* list);
// Connection status: "ssid=" on line 3, "id=" on line 4. 1 when both name this network.
int32_t wifi_status_matches(line_reader& in, const char* ssid, int32_t id);
// Paired-device list: 1 when any line holds the MAC text.
int32_t bt_list_holds(line_reader& in, const char* mac);
// Paired-device list: 1 when the file has no line after its first.
int32_t bt_list_empty(line_reader& in);

}  // namespace qn_device_sim
