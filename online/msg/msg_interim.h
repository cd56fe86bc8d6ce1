// INTERIM: the saved login of a streaming service (0 Tidal, 1 Qobuz) as the stand-in reads it;
// null user and password mean no saved login.
#pragma once

#include <cstdint>

void online_interim_set_saved_login(int32_t service, const char* user, const char* password);
