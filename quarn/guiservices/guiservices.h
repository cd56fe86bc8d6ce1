// GUI services that the foundation calls: the GUI message queue with its posting helpers, the
// pending device operations, localised text, theme paths and configuration, the settings record,
// the connected Bluetooth device list, its device files and sends, and the library update's state words. Other modules
// include only this header.
#pragma once

#include "quarn/guiservices/bluetooth_files.h"
#include "quarn/guiservices/bluetooth_list.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/music_update_state.h"
#include "quarn/guiservices/pending_ops.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/guiservices/system_record.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/guiservices/theme.h"
