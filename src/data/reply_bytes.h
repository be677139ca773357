#pragma once

// A reply body to read in place: bytes held in memory, or a download spooled to a temporary file
// and mapped into memory. A catalog spooled so costs the terminal its pages (which the system may
// drop and read again) instead of a buffer that grows, copy by copy, towards the download's cap.
// Copies share the bytes; the file goes with the last of them.

#include <QByteArray>

#include <memory>
#include <string_view>

class QTemporaryFile;

class ReplyBytes
{
public:
    ReplyBytes() = default;
    // A body received, or made, in memory.
    ReplyBytes(QByteArray bytes); // NOLINT(google-explicit-constructor): bytes are a body
    // The whole of an open file; throws std::runtime_error when it cannot be mapped.
    explicit ReplyBytes(std::unique_ptr<QTemporaryFile> file);

    std::string_view view() const { return m_view; }

private:
    QByteArray m_bytes;
    std::shared_ptr<QTemporaryFile> m_file;
    std::string_view m_view;
};
