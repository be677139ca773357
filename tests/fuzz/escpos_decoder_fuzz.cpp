// Whatever a connection sends the virtual receipt printer, decoded into receipts.

#include "escpos_stream_decoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    virtualprinter::decodeEscPosStream(
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
