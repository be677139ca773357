#pragma once

// The single-byte code pages a printer prints text in once ESC t has chosen one, read with ICU's
// converters: the terminal keeps tables of its own, so the two sides check each other.

#include <QByteArray>
#include <QString>

#include <optional>

namespace virtualprinter {

// ICU's name of the page ESC t n chooses; none for a table the virtual printer does not know.
std::optional<const char *> codePageFor(unsigned char table);

// The text the bytes print as in that page.
QString decodeCodePage(const QByteArray &bytes, const char *page);

} // namespace virtualprinter
