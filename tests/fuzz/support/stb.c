// The fuzz targets decode images, fonts and Vorbis with their own copy of the system's stb code, built from
// the same headers, so that it gets coverage feedback and the sanitizers see its reads. These definitions
// take precedence over the shared library's.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#include <stb_vorbis.h>
