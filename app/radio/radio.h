// Radio: the station database.
#pragma once

#include <cstdint>


int32_t qn_radio_create_table(const char* path);
// Asks for a refresh of the station database; answers 0.
int32_t qn_radio_update_request(void);

struct qn_activity;
// The FM radio screen and the step counter, opened over the current screen.
void* qn_fm_radio_create(qn_activity* activity, const char* name);
void* qn_step_create(qn_activity* activity, const char* name);

// A station of the radio database: name, first address (UTF-8), station and province ids.
struct qn_radio_station {
    char16_t name[260];
    char url[384];
    int32_t id;
    int32_t province;
};
// The station at a row of the table "collect", and station `id` of a province: 0, or -1.
int32_t qn_radio_get_station_at(const char* db_path, int32_t row, qn_radio_station* station);
int32_t qn_radio_get_station(const char* db_path, int32_t province, int32_t id,
                             qn_radio_station* station);

// The radio database "..\..\data\res\radio.db": opened and closed around each use.
struct qn_radio_db;
qn_radio_db* qn_radio_db_open(const char* path);  // null when it does not open
void qn_radio_db_close(qn_radio_db* db);
// Stations of a table with the station's province id and exactly its name: the number of them,
// and insert (0, or -1) and delete (0, or -1). Table names are plain identifiers.
int32_t qn_radio_count_stations(qn_radio_db* db, const char* table, const qn_radio_station* station);
int32_t qn_radio_insert_station(qn_radio_db* db, const char* table, const qn_radio_station* station);
int32_t qn_radio_delete_station(qn_radio_db* db, const char* table, const qn_radio_station* station);
// The station's name in UTF-8, cut to `size` bytes at a whole character.
void qn_radio_station_name(const qn_radio_station* station, char* out, int32_t size);
