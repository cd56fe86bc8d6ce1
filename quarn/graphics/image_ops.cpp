// Hooks of the image operations. The system calls them at start-up, at shutdown and from the
// host's housekeeping; the operations keep no state that would need them.
#include "quarn/graphics/image_ops.h"

int32_t qn_image_ops_init(void) { return 0; }
void qn_image_ops_done(void) {}
void qn_image_ops_tick(void) {}
intptr_t qn_image_ops_pass(intptr_t value) { return value; }
