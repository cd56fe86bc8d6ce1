// One-off SQL texts. Texts run here are built by the program from
// its own table names; values from outside always go through bound parameters instead.
#include <sqlite3.h>

#include "musicdb/db_private.h"
#include "quarn/system/source_name.h"

int32_t qn_musicdb::exec_logged(sqlite3* db, const char* sql, const char* tag, const char* function,
                                int32_t line, const char* format) {
    char* message = nullptr;
    const int32_t result = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (result != SQLITE_OK) {
        qn_log_error(tag, format, function, line, message ? message : sqlite3_errstr(result));
    }
    sqlite3_free(message);
    return result;
}

namespace {

constexpr const char* kFailure = "error!!! func:%s line = %d error code= %s \n";

}  // namespace

int32_t qn_sqlite3_exec_as(sqlite3* db, const char* sql, const char* tag, const char* function,
                           int32_t line) {
    qn_musicdb::db_guard guard;
    return qn_musicdb::exec_logged(db, sql, tag, function, line, kFailure);
}

int32_t qn_sqlite3_exec(sqlite3* db, const char* sql) {
    qn_musicdb::db_guard guard;
    return qn_musicdb::exec_logged(db, sql, qn_source_name(__FILE__), "qn_sqlite3_exec", __LINE__,
                                   kFailure);
}
