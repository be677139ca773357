// Logo bytes of any format, decoded into a bounded picture, and the PNG orientation tag.

#include "fuzz_support.h"
#include "services/logo_image.h"
#include "services/png_exif.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    startQt(argc, argv); // the image format plugins
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    pngExifOrientation(bytes);
    // What the bytes claim is bounded by the decoder; the run's memory limit checks it.
    decodeLogoImage(bytes);
    return 0;
}
