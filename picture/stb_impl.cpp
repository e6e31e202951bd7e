// The one translation unit that holds stb's decoder and resampler. Every block stb takes
// comes from the picture library's memory, which the pixels it returns go back to.
#include "picture/picture_memory.h"

#define STBI_MALLOC(bytes) lumetra::picture::AllocatePictureMemory(bytes)
#define STBI_REALLOC(block, bytes) lumetra::picture::ReallocatePictureMemory(block, bytes)
#define STBI_FREE(block) lumetra::picture::FreePictureMemory(block)
#define STB_IMAGE_IMPLEMENTATION
#include "stb_image.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include "stb_image_resize.h"
