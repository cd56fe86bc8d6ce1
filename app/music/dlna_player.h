// The player's side of the DLNA bridge's services: every entry but the cover reload, which
// belongs to the now-playing screen.
#pragma once

#include "app/dlna/dlna.h"

const qn_dlna_services* qn_music_dlna_services(void);
