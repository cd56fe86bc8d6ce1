// The settings record. Until the record is loaded every item reads as 0.
#include "quarn/guiservices/guiservices.h"

intptr_t sys_data_get(int32_t /*item*/) { return 0; }
