#pragma once

// The Windows print spooler, spoken to directly: raw jobs for USB thermal printers and the list of
// installed printers. Plain Win32 and the standard library, no Qt, so it reads (and compiles) on
// its own. Texts are UTF-8.

#include <string>
#include <vector>

// Prints `bytes` to the named printer as one job of data type RAW: they reach the printer exactly
// as given, past the driver's rendering. Throws PrinterConnectionException naming the printer when
// the spooler refuses the printer, the job or the data.
void sendRawEscPosWindows(std::string bytes, const std::string &printerName);

// Local and connected printers, in the spooler's order. Throws std::runtime_error when the spooler
// cannot be asked.
std::vector<std::string> listWindowsPrinterNames();
