#pragma once

// A printing failure the cashier can fix; what() is one sentence that says what to do. Free of Qt
// types, so the Windows spooler code raises it too.

#include <stdexcept>
#include <string>

class PrinterConnectionException : public std::runtime_error
{
public:
    explicit PrinterConnectionException(const std::string &message)
        : std::runtime_error(message)
    {
    }
};

// The print system turned a job down; `reason` is its own wording, with or without a full stop.
inline PrinterConnectionException spoolerRefusal(const std::string &printerName, std::string reason)
{
    while (
        !reason.empty() && (reason.back() == '.' || reason.back() == ' ' || reason.back() == '\n'))
        reason.pop_back();
    return PrinterConnectionException("The printer \"" + printerName + "\" did not accept the job: "
        + reason + ". Check that it is installed and online, then print again.");
}
