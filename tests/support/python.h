// The Python interpreter the test helpers start (the staging script, the loopback server, the
// stand-in peers): Debian's own, which the install script provides. A version manager's shim
// first on the PATH would cost seconds a start on a busy machine; without /usr/bin/python3 the
// PATH decides.
#pragma once

#include <unistd.h>

namespace qn_test {

inline const char* python3() {
    static const char* const path = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    return path;
}

}  // namespace qn_test
