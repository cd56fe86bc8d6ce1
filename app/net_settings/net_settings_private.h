// What the network page and the DNS screen share inside the module.
#pragma once

#include "app/net_settings/net_settings.h"

// The device layer as the page and the screen reach it (every entry set).
const qn_net_settings_services& qn_net_settings_svc(void);
