// The simulation files as line sources: opened read-only through the file layer, so their
// paths map into the data tree like every other file of the system.
#include "quarn/device/sim_files.h"
#include "quarn/fs/fs.h"

namespace qn_device_sim {

file_line_reader::file_line_reader(const char* path) : file_(qfopen(path, "rb")) {}

file_line_reader::~file_line_reader() {
    if (file_) qfclose(file_);
}

char* file_line_reader::gets(char* buffer, int32_t size) {
    return file_ ? qfgets(buffer, size, file_) : nullptr;
}

}  // namespace qn_device_sim
