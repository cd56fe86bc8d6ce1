// The system between the program entry and its exit: start-up in its fixed order, the run of
// the activities until power-off, then shutdown or, with a charger present, the charge
// activity; and the GUI's own start-up and shutdown inside it.
#pragma once

#include <cstdint>

#include "app/system/message_thread.h"
#include "quarn/guiservices/system_record.h"

// Called once by the program entry on the main thread, which stays the GUI thread.
void system_main_thread(void);

qn_system* qn_system_init(void);
void qn_system_data_init(qn_system* system);
void qn_system_run(qn_system* system);
void qn_system_radios_off(void);
// Fills the list framework's song operation services and the playlist lists' slots.
void qn_system_install_song_ops(void);
void qn_system_login_saved_accounts(void);
void qn_system_shutdown(qn_system* system);
int32_t qn_system_done(qn_system* system);

void qn_gui_init(qn_system* system);
void qn_gui_done(qn_system* system);
int32_t qn_gui_run_activities(qn_system* system);

// Installs the hook tables through which lower modules reach the modules above; the start-up
// does it before its first step.
void qn_system_install_hooks(void);
// Registers the application's layers that the framework and the lists tell apart (overlay
// kinds, the layers lists stack over or move with); part of qn_system_install_hooks.
void qn_system_register_layers(void);
