#pragma once

// What one receipt put on paper, as the virtual printer understood its ESC/POS stream: text lines
// and raster pictures from top to bottom, each with the alignment it was printed with.

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

namespace virtualprinter {

enum class Alignment { left, centre, right };

// A job that only opened the cash drawer cuts nothing.
enum class CutKind { full, partial, none };

// A pulse on the cash drawer port (ESC p): the pin the drawer hangs on, and how long the
// pulse is on and then off.
struct DrawerPulse {
    int pin = 2;
    int onMs = 0;
    int offMs = 0;

    bool operator==(const DrawerPulse &) const = default;
};

// One printed line; empty for a feed with nothing in the line buffer.
struct PrintedText {
    QString text;
    Alignment alignment = Alignment::left;

    bool operator==(const PrintedText &) const = default;
};

// A raster picture, one bit per dot, rows of (widthDots / 8) bytes with the leftmost dot in the
// high bit. Consecutive raster strips of one width make one picture, as they do on paper.
struct PrintedImage {
    int widthDots = 0;
    int heightDots = 0;
    QByteArray rows;
    Alignment alignment = Alignment::left;

    bool dotAt(int x, int y) const;
    bool operator==(const PrintedImage &) const = default;
};

using PrintedBlock = std::variant<PrintedText, PrintedImage>;

struct PrintedReceipt {
    std::vector<PrintedBlock> blocks;
    CutKind cut = CutKind::full;
    std::vector<DrawerPulse> drawerPulses; // in the order sent
    // What a scanner reads from each QR code as it was drawn, in order; empty for one it cannot.
    QStringList scannedCodes;

    // "Cash drawer opened: pin 2, 50 ms on, 500 ms off", one line per pulse.
    QStringList drawerLines() const;
    // "QR code: <what it reads>" (or "QR code: unreadable"), one line per code.
    QStringList codeLines() const;

    QStringList textLines() const;
    // Each line ending in a line feed, as the stream sent them.
    QString text() const;
    QList<QSize> imageSizes() const;
    // 58 when every line fits 32 columns and every picture 384 dots, otherwise 80: the terminal
    // pads its lines to the width of the roll it prints on.
    int paperWidthMm() const;
};

// Characters of the printer's 12-dot font per line, and dots per line, on each roll.
int columnsFor(int paperWidthMm);
int dotsFor(int paperWidthMm);

} // namespace virtualprinter
