// Feeds arbitrary bytes to the BMP decoder: it must refuse or decode, never crash or read out of bounds.
#include "platform/pixels/bmp_decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::BmpError error = platform::BmpError::None;
    const auto bitmap = platform::DecodeBmp({data, size}, &error);
    if (bitmap) {
        if (error != platform::BmpError::None || bitmap->width <= 0 || bitmap->height <= 0 ||
            bitmap->pixels.size() !=
                static_cast<std::size_t>(bitmap->width) * static_cast<std::size_t>(bitmap->height))
            std::abort();
    } else if (error == platform::BmpError::None) {
        std::abort();
    }
    return 0;
}
