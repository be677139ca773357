/*
 * Maps the table numbers 0, 16 and 19 to ICU converter names, and turns bytes of such a page into
 * UTF-16 text with a converter opened for each call.
 */
#include "code_pages.h"

#include <unicode/ucnv.h>

#include <memory>
#include <vector>

namespace virtualprinter {

std::optional<const char *> codePageFor(unsigned char table)
{
    switch (table) {
    case 0:
        return "ibm-437";
    case 16:
        return "windows-1252";
    case 19:
        return "ibm-858";
    default:
        return std::nullopt;
    }
}

QString decodeCodePage(const QByteArray &bytes, const char *page)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(
        ucnv_open(page, &status), &ucnv_close);
    if (U_FAILURE(status))
        return {};
    // One byte never makes more than one UTF-16 unit in these pages.
    std::vector<UChar> text(size_t(bytes.size()) + 1);
    // The spare unit leaves room for ICU's terminating zero, which `length` does not count: three
    // bytes give a buffer of four and a length of three.
    const int32_t length = ucnv_toUChars(converter.get(), text.data(), int32_t(text.size()),
        bytes.constData(), int32_t(bytes.size()), &status);
    return U_FAILURE(status) ? QString()
                             : QString(reinterpret_cast<const QChar *>(text.data()), length);
}

} // namespace virtualprinter
