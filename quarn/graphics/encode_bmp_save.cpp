// Saving a 24-bit BMP image to a device path through the file layer.
#include "quarn/fs/fs.h"
#include "quarn/graphics/image_ops.h"
#include "quarn/host/host.h"

int32_t qn_bmp_save(const char16_t* path, const uint32_t* pixels, int32_t width, int32_t height) {
    uint32_t size = 0;
    uint8_t* image = qn_bmp_encode(pixels, width, height, &size);
    if (image == nullptr || path == nullptr) {
        qn_free(image);
        return -1;
    }
    qf_file* file = qfopenW(path, "wb+");
    if (file == nullptr) {
        qn_free(image);
        return -1;
    }
    qfseek(file, 0, 0);
    qfwrite(image, 1, static_cast<int32_t>(size), file);
    qn_free(image);
    return qfclose(file);
}
