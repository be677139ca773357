/*
 * Talks to the Win32 spooler to send raw bytes as one print job and to list the installed
 * printers. Text is UTF-8 outside and UTF-16 at the API, so names pass through widen on the way in
 * and narrow on the way out. A job runs in a fixed order: open the printer, start the document,
 * write one page, end the document. A failed call becomes an exception carrying the system's own
 * message, so the error code has to be read before another call can replace it.
 */
#include "services/printer_windows_raw.h"

#include "services/printer_connection_exception.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <winspool.h>

#include <stdexcept>

namespace {

// Measures first, then converts into a buffer of that size. Empty text returns early because the
// API treats a zero length as an error. With an explicit size no terminator is counted: the two
// bytes of "é" give a length of 1.
std::wstring widen(const std::string &utf8)
{
    if (utf8.empty())
        return {};
    const int length
        = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(
        CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::string narrow(const wchar_t *wide)
{
    // With -1 the length includes the terminating NUL, so "POS" measures 4. A length of 1 is empty
    // text and 0 a failed conversion; both give an empty string.
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1)
        return {};
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), length, nullptr, nullptr);
    utf8.pop_back(); // the terminating NUL
    return utf8;
}

// Windows' own wording for an error code.
std::string systemMessage(DWORD code)
{
    // The system allocates this text, so it has to be released with LocalFree once it is copied.
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    if (length == 0 || !text)
        return "Windows error " + std::to_string(code);
    std::string message = narrow(text);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message;
}

// Closes the printer on every way out of the job, thrown errors included. Copying is barred
// because two owners would close one handle twice.
class PrinterHandle
{
public:
    explicit PrinterHandle(std::wstring name)
    {
        // A failed open does not throw here; the caller sees a null handle and reads the error
        // code straight away.
        if (!OpenPrinterW(name.data(), &m_handle, nullptr))
            m_handle = nullptr;
    }
    ~PrinterHandle()
    {
        if (m_handle)
            ClosePrinter(m_handle);
    }
    PrinterHandle(const PrinterHandle &) = delete;
    PrinterHandle &operator=(const PrinterHandle &) = delete;

    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle = nullptr;
};

} // namespace

void sendRawEscPosWindows(std::string bytes, const std::string &printerName)
{
    const auto refused
        = [&printerName](DWORD code) { return spoolerRefusal(printerName, systemMessage(code)); };

    const PrinterHandle printer(widen(printerName));
    if (!printer.get())
        throw refused(GetLastError());

    std::wstring documentName = L"Receipt";
    std::wstring dataType = L"RAW";
    DOC_INFO_1W document{documentName.data(), nullptr, dataType.data()};
    if (StartDocPrinterW(printer.get(), 1, reinterpret_cast<LPBYTE>(&document)) == 0)
        throw refused(GetLastError());

    DWORD written = 0;
    // Each step runs only if the one before it succeeded, and accepting fewer bytes than given
    // counts as a failure.
    const bool sent = StartPagePrinter(printer.get())
        && WritePrinter(printer.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written)
        && written == bytes.size() && EndPagePrinter(printer.get());
    if (!sent) {
        // Read before AbortPrinter, which may overwrite the last error.
        const DWORD code = GetLastError();
        // A half-written job must not print half a receipt.
        AbortPrinter(printer.get());
        throw refused(code);
    }
    if (!EndDocPrinter(printer.get()))
        throw refused(GetLastError());
}

std::vector<std::string> listWindowsPrinterNames()
{
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0;
    DWORD count = 0;
    // Asks only for the buffer size, so the "insufficient buffer" failure is the expected answer.
    // With no printers the call succeeds and needed stays 0.
    if (!EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &count)
        && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        throw std::runtime_error(
            "The printer list is unavailable: " + systemMessage(GetLastError()));

    std::vector<BYTE> buffer(needed);
    if (needed > 0 && !EnumPrintersW(flags, nullptr, 4, buffer.data(), needed, &needed, &count))
        throw std::runtime_error(
            "The printer list is unavailable: " + systemMessage(GetLastError()));

    std::vector<std::string> names;
    const auto *printers = reinterpret_cast<const PRINTER_INFO_4W *>(buffer.data());
    // The name pointers lead into the buffer, so each name is copied out while the buffer still
    // exists.
    for (DWORD i = 0; i < count; ++i)
        names.push_back(narrow(printers[i].pPrinterName));
    return names;
}
