// The keyboard of the DNS screen.
#include "app/net_settings/dns_keyboard.h"

void qn_dns_keyboard_open(qn_dns_set*) {}
void qn_dns_keyboard_close(qn_dns_set*) {}
