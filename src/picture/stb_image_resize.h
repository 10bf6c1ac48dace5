// stb_image_resize (v1, Debian's libstb-dev, /usr/include/stb), with the
// settings every file of ours uses: a transparent pixel adds nothing to its
// neighbours (no epsilon keeps its colour alive), so that its colour never
// shows. stb_image_resize_impl.cpp compiles the implementation.
#pragma once

#define STBIR_NO_ALPHA_EPSILON
#include <stb/stb_image_resize.h>
