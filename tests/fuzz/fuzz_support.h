#pragma once

// What every fuzz target shares: Qt started once, and one input run through a parser with the
// failures it documents for bad input expected. Anything else escapes, and libFuzzer reports it
// with the input that caused it.

#include "utils/json.h"

#include <QCoreApplication>
#include <QString>

#include <cstddef>
#include <cstdint>

// For parsers that need an event loop, plugins or settings paths.
inline void startQt(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
}

// A reply body as the back-office client decodes one sent as application/json.
inline QString replyText(const std::uint8_t *data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Runs `parse`: malformed JSON and JSON of the wrong shape are how the parsers refuse input.
template <typename Parse> void refusingBadInput(Parse parse)
{
    try {
        parse();
    } catch (const Json::parse_error &) {
    } catch (const JsonShapeError &) {
    }
}

// A reply the client accepts only as a JSON object (BackOfficeHttp::sendForObject), handed to
// `read`.
template <typename Read> void readObjectReply(const std::uint8_t *data, std::size_t size, Read read)
{
    refusingBadInput([&] {
        const Json reply = parseJson(toStd(replyText(data, size)));
        if (reply.is_object())
            read(reply);
    });
}
