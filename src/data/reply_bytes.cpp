/*
 * Sets up one view over a reply body, pointing either into the byte array or into the mapped file
 * that the object keeps beside it.
 */
#include "reply_bytes.h"

#include <QTemporaryFile>

#include <stdexcept>

namespace {

[[noreturn]] void failToReadBack(const QFileDevice &file)
{
    throw std::runtime_error(
        "The downloaded reply could not be read back: " + file.errorString().toStdString());
}

} // namespace

ReplyBytes::ReplyBytes(QByteArray bytes)
    : m_bytes(std::move(bytes))
    , m_view(m_bytes.constData(), std::size_t(m_bytes.size()))
{
}

ReplyBytes::ReplyBytes(std::unique_ptr<QTemporaryFile> file)
    : m_file(std::move(file))
{
    // Writes still buffered must reach the file first, or the size and the mapping would miss
    // them.
    if (!m_file->flush())
        failToReadBack(*m_file);
    const qint64 size = m_file->size();
    if (size == 0)
        return; // nothing to map
    const uchar *mapped = m_file->map(0, size);
    if (!mapped)
        failToReadBack(*m_file);
    m_view = std::string_view(reinterpret_cast<const char *>(mapped), std::size_t(size));
}
