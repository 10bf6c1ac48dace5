// Where output bytes go: a plain callback, so that tests capture output in
// memory or make it fail at a chosen byte, and the jobs hand it a temporary
// output file (file_io.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>

// Takes a block of bytes; returns false when not all of them were stored.
using ByteSink = std::function<bool(std::string_view bytes)>;

// A sink that appends to `target`, for tests and in-memory conversion.
inline ByteSink string_sink(std::string& target) {
    return [&target](std::string_view bytes) {
        target.append(bytes);
        return true;
    };
}
