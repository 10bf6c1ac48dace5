#include <array>

#include "image/bmp_internal.h"

namespace {

// One module-wide value, as the callers read it right after each operation.
BmpStatus last_status = BmpStatus::Success;

// Indexed by status value; Success has no message.
constexpr std::array<const char*, 9> status_messages = {
    nullptr,
    "General error",
    "Could not allocate enough memory to complete the operation",
    "File input/output error",
    "File not found",
    "File is not a supported BMP variant (must be uncompressed 8, 24 or 32 BPP)",
    "File is not a valid BMP image",
    "An argument is invalid or out of range",
    "The requested action is not compatible with the BMP's type",
};

}  // namespace

void bmp_set_status(BmpStatus status) {
    last_status = status;
}

BmpStatus bmp_status() {
    return last_status;
}

const char* bmp_status_message() {
    // The status is an int underneath; any value outside the table has no text.
    const int value = static_cast<int>(last_status);
    if (value < 1 || value >= static_cast<int>(status_messages.size())) {
        return nullptr;
    }
    return status_messages[static_cast<std::size_t>(value)];
}
