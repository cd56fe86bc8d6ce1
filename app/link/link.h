// The device link's application half above the player: it starts the link engine with the
// services that answer a controller from the player, the settings and the music database
// (device information, the playing track and its state, the library scan), and fills the hooks
// through which the lower half (`app/bluetooth_orlo/bluetooth_orlo.h`) reads the player.
#pragma once

#include <cstdint>

#include "app/bluetooth_orlo/bluetooth_orlo.h"

struct qn_media_record;
struct qn_mqa_info;
struct qn_track_info;

// 0, or -1 when the context or a callback record cannot be made (logged; the engine then runs
// without the application's services). Deinit stops the engine before releasing anything.
int32_t bluetooth_orlo_init(void);
void bluetooth_orlo_deinit(void);

// One song for the controller: a zeroed heap record with seven heap UTF-8 texts, null without
// memory; released with `bluetooth_orlo_free_track_record`. `info` may be null.
orlolink_track_record* bluetooth_orlo_make_track_record(const qn_track_info* info,
                                                        const qn_media_record* record);
// The same with the player's stream facts given (null: none).
orlolink_track_record* bluetooth_orlo_track_record_with(const qn_track_info* info,
                                                       const qn_media_record* record,
                                                       const qn_mqa_info* stream);
void bluetooth_orlo_free_track_record(void* record);

// The scan roots a controller's (UTF-16) text names replace the library's; the number added.
int32_t bluetooth_orlo_set_scan_roots(const char16_t* text);
// The list key of the player's current list into `out` (260 units); 0.
int32_t bluetooth_orlo_list_key(char16_t* out);

// For tests: how long startScanMusic holds the link's receive thread (1000 ms).
void bluetooth_orlo_set_scan_hold_ms(uint32_t ms);
