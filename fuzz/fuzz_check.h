// What the fuzz targets do when a result breaks a rule: say which rule and
// abort, which libFuzzer reports as a crash and saves the input for.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void fuzz_check(bool holds, const char* rule) {
    if (!holds) {
        std::fprintf(stderr, "fuzz check failed: %s\n", rule);
        std::abort();
    }
}
