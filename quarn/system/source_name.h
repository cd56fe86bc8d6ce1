// Source file names for log lines: `__FILE__` holds the path the compiler was given (absolute,
// or relative to the build folder under ccache); a log line names the file as it stands in the
// source tree ("musicdb/db_exec.cpp"), never the build machine's folders.
#pragma once

// `file` without the part of its path above the source tree; unchanged when it lies elsewhere.
const char* qn_source_name(const char* file);
