// The implementation of stb_image_resize, compiled here once. It is not
// written for this project's warnings (conversions, unused parameters), so
// they are silenced for this file alone (see CMakeLists.txt).
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include "picture/stb_image_resize.h"
