// The one translation unit that holds stb's resampler; the pictures come from our readers and
// the platform's decoders, never from stb's.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include "stb_image_resize.h"
