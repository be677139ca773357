/*
 * Reads one connection's ESC/POS bytes into a list of receipts, each either printed content or a
 * rejection with its reason. command takes one command at a time: plain bytes gather in m_line, a
 * line feed turns them into a text block, and escape and group hand the ESC and GS commands to
 * methods that read their arguments through next and number. Blocks and drawer pulses collect in
 * m_receipt until a cut files it, or until a new ESC @ or the end of the stream shows it never got
 * one. A StreamError thrown at depth ends the whole reading.
 */
#include "escpos_stream_decoder.h"

#include "code_pages.h"
#include "qr_symbol.h"

#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace virtualprinter {

namespace {

constexpr unsigned char kEsc = 0x1b;
constexpr unsigned char kGs = 0x1d;
constexpr unsigned char kLineFeed = 0x0a;

// The stream can no longer be read from here on.
struct StreamError {
    QString reason;
};

QString hexByte(unsigned char byte)
{
    return u"%1"_s.arg(byte, 2, 16, QChar(u'0')).toUpper();
}

class StreamDecoder
{
public:
    explicit StreamDecoder(const QByteArray &stream)
        : m_stream(stream)
    {
    }

    // Good for one call, as it moves the receipts out. Whatever is still open when the bytes run
    // out becomes a drawer job or a rejection, and an empty stream also yields one entry.
    std::vector<DecodedReceipt> decode()
    {
        try {
            while (m_pos < m_stream.size())
                command();
            if (onlyOpenedTheDrawer())
                fileDrawerJob();
            else if (m_begun)
                reject(u"the receipt ends without a cut (GS V)"_s);
            else if (m_stream.isEmpty())
                reject(u"the connection sent nothing"_s);
        } catch (const StreamError &error) {
            // Receipts filed before the error stay in the list; the rest of the stream is dropped,
            // since nothing tells where the next command begins.
            reject(error.reason);
        }
        return std::move(m_receipts);
    }

private:
    void command()
    {
        const qsizetype at = m_pos;
        const auto byte = static_cast<unsigned char>(m_stream.at(m_pos++));
        const bool receiptStart = !m_begun;
        // Set before the dispatch, because a cut or a rejection clears it again through restart;
        // set afterwards, it would make the end of a well-formed stream look like a receipt
        // without its cut.
        m_begun = true;
        if (byte == kEsc) {
            escape(at, receiptStart);
        } else if (byte == kGs) {
            group(at);
        } else if (byte == kLineFeed) {
            endLine();
        } else if (byte < 0x20 || byte == 0x7f) {
            throw StreamError{u"unknown control byte %1 at offset %2"_s.arg(hexByte(byte)).arg(at)};
        } else {
            // Bytes from 0x80 up land here too, so multi-byte UTF-8 sequences and code page
            // characters reach the line untouched.
            text(byte, at);
        }
    }

    void escape(qsizetype at, bool receiptStart)
    {
        const unsigned char code = next(at, u"ESC"_s);
        switch (code) {
        case '@':
            initialise(receiptStart);
            break;
        case 'a':
            m_alignment = alignment(next(at, u"ESC a"_s), at);
            break;
        case 'd':
            feed(next(at, u"ESC d"_s));
            break;
        case 'p':
            drawerPulse(at);
            break;
        case 't':
            codeTable(at);
            break;
        default:
            throw unknown(u"ESC"_s, code, at);
        }
    }

    void group(qsizetype at)
    {
        const unsigned char code = next(at, u"GS"_s);
        if (code == 'v') {
            const unsigned char function = next(at, u"GS v"_s);
            if (function != '0')
                throw unknown(u"GS v"_s, function, at);
            raster(at);
        } else if (code == 'V') {
            cut(at);
        } else if (code == '(') {
            const unsigned char function = next(at, u"GS ("_s);
            if (function != 'k')
                throw unknown(u"GS ("_s, function, at);
            twoDimensionalCode(at);
        } else {
            throw unknown(u"GS"_s, code, at);
        }
    }

    // ESC @ starts a receipt. After anything was printed it starts the next one, and the receipt
    // before it never got its cut.
    void initialise(bool receiptStart)
    {
        if (onlyOpenedTheDrawer()) {
            fileDrawerJob();
            // restart, reached from both branches, has cleared the flags, yet this ESC @ already
            // belongs to the next receipt, so they are set again.
            receiptStart = true;
            m_begun = true;
        } else if (!m_receipt.blocks.empty() || !m_line.isEmpty()) {
            reject(u"the receipt ends without a cut (GS V)"_s);
            receiptStart = true;
            m_begun = true;
        }
        // ESC @ counts only as the first command of a receipt, which the branches above may just
        // have made it. After ESC a, for instance, it still resets the alignment and code page,
        // but m_initialised stays false and the cut will reject the receipt.
        if (receiptStart)
            m_initialised = true;
        m_alignment = Alignment::left;
        m_codePage.reset();
    }

    // ESC t n: the code page of the text that follows, until the next initialise.
    void codeTable(qsizetype at)
    {
        const unsigned char table = next(at, u"ESC t"_s);
        m_codePage = codePageFor(table);
        if (!m_codePage)
            throw StreamError{u"ESC t at offset %1 chooses code table %2, which the virtual "
                              "printer does not know"_s.arg(at)
                                  .arg(table)};
    }

    // ESC p m t1 t2: m picks pin 2 or pin 5, the times are in 2 ms units.
    void drawerPulse(qsizetype at)
    {
        const QString name = u"ESC p"_s;
        const unsigned char pin = next(at, name);
        const int on = next(at, name);
        const int off = next(at, name);
        // The pin may come as a number or as a digit. Arguments 0, 25 and 250 record pin 2, on for
        // 50 ms and off for 500 ms.
        if (pin != 0 && pin != 1 && pin != '0' && pin != '1')
            throw StreamError{
                u"ESC p at offset %1 names drawer pin %2"_s.arg(at).arg(hexByte(pin))};
        m_receipt.drawerPulses.push_back({pin == 1 || pin == '1' ? 5 : 2, on * 2, off * 2});
    }

    // A job of only an initialise and drawer pulses opened the drawer and printed nothing.
    bool onlyOpenedTheDrawer() const
    {
        return m_initialised && m_receipt.blocks.empty() && m_line.isEmpty()
            && !m_receipt.drawerPulses.empty();
    }

    // Callers check onlyOpenedTheDrawer first; restart then gives m_receipt a fresh value after
    // the move.
    void fileDrawerJob()
    {
        m_receipt.cut = CutKind::none;
        m_receipts.emplace_back(std::move(m_receipt));
        restart();
    }

    void text(unsigned char byte, qsizetype at)
    {
        if (m_line.isEmpty()) {
            // A printer takes the alignment in force when a line starts.
            m_lineStart = at;
            m_lineAlignment = m_alignment;
        }
        m_line += char(byte);
    }

    void endLine()
    {
        // Stateless makes a sequence cut short by the line feed an error instead of holding it for
        // the next line. With a code page chosen this decoder is never run, so hasError stays
        // false.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString line = m_codePage ? decodeCodePage(m_line, *m_codePage) : utf8(m_line);
        if (utf8.hasError())
            throw StreamError{u"the text at offset %1 is not UTF-8"_s.arg(m_lineStart)};
        // An empty line takes the current alignment, because m_lineAlignment still holds that of
        // an earlier line.
        m_receipt.blocks.emplace_back(
            PrintedText{line, m_line.isEmpty() ? m_alignment : m_lineAlignment});
        m_line.clear();
    }

    // Prints the line buffer and feeds `lines` lines in all.
    void feed(unsigned char lines)
    {
        // ESC d 3 after pending text gives that line and two empty ones; with nothing pending,
        // three empty ones. ESC d 0 still ends a pending line, but adds no empty line.
        if (lines == 0 && m_line.isEmpty())
            return;
        endLine();
        for (int extra = 1; extra < lines; ++extra)
            endLine();
    }

    void raster(qsizetype at)
    {
        const QString name = u"GS v 0"_s;
        const unsigned char mode = next(at, name);
        const int bytesPerRow = number(at, name);
        const int rows = number(at, name);
        if (mode != 0 && mode != '0')
            throw StreamError{
                u"GS v 0 at offset %1 asks for density mode %2, which the terminal never sends"_s
                    .arg(at)
                    .arg(hexByte(mode))};
        const int widthDots = bytesPerRow * 8;
        if (widthDots == 0 || rows == 0)
            throw StreamError{u"GS v 0 at offset %1 has no dots"_s.arg(at)};
        if (widthDots > dotsFor(80))
            throw StreamError{u"GS v 0 at offset %1 is %2 dots wide; 80 mm paper holds %3"_s.arg(at)
                                  .arg(widthDots)
                                  .arg(dotsFor(80))};
        requireLineStart(name, at);
        const qsizetype size = qsizetype(bytesPerRow) * rows;
        // Checked first because mid would quietly return fewer bytes, and the image would hold
        // less than rows times bytes per row.
        if (m_stream.size() - m_pos < size)
            throw StreamError{u"the stream ends inside GS v 0 at offset %1: %2 bytes of dots "
                              "expected, %3 received"_s.arg(at)
                                  .arg(size)
                                  .arg(m_stream.size() - m_pos)};
        const QByteArray dots = m_stream.mid(m_pos, size);
        m_pos += size;

        auto *previous = m_receipt.blocks.empty()
            ? nullptr
            : std::get_if<PrintedImage>(&m_receipt.blocks.back());
        // A picture sent in strips becomes one block. Two strips of 48 bytes by 24 rows, 1152
        // bytes each, join into 384 by 48 dots; a line feed between them adds a text block and
        // keeps them apart.
        if (previous && previous->widthDots == widthDots && previous->alignment == m_alignment) {
            previous->heightDots += rows;
            previous->rows += dots;
        } else {
            m_receipt.blocks.emplace_back(PrintedImage{widthDots, rows, dots, m_alignment});
        }
    }

    // GS ( k pL pH cn fn …: only the QR code (cn 49) and the functions the terminal sends.
    void twoDimensionalCode(qsizetype at)
    {
        const QString name = u"GS ( k"_s;
        const int length = number(at, name);
        // The length counts cn, fn and the parameters, so 3 is the least that leaves a parameter
        // for the at(0) below. Storing 20 bytes of data has length 23: cn, fn, the '0' and the
        // data.
        if (length < 3)
            throw StreamError{u"GS ( k at offset %1 is too short"_s.arg(at)};
        if (m_stream.size() - m_pos < length)
            throw StreamError{u"the stream ends inside GS ( k at offset %1"_s.arg(at)};
        const auto symbol = static_cast<unsigned char>(m_stream.at(m_pos));
        const auto function = static_cast<unsigned char>(m_stream.at(m_pos + 1));
        const QByteArray parameters = m_stream.mid(m_pos + 2, length - 2);
        // The whole command is consumed here, so a function that ignores its further parameters
        // still leaves the position at the next command.
        m_pos += length;
        if (symbol != 49)
            throw unknown(name, symbol, at);
        const auto first = static_cast<unsigned char>(parameters.at(0));
        switch (function) {
        case 65: // model 1 or 2
            if (first != '1' && first != '2')
                throw invalid(u"QR model"_s, first, at);
            break;
        case 67: // module size
            if (first < 1 || first > 16)
                throw invalid(u"QR module size"_s, first, at);
            m_qrModuleDots = first;
            break;
        case 69: // error level L, M, Q, H
            if (first < '0' || first > '3')
                throw invalid(u"QR error level"_s, first, at);
            // The cast needs QrErrorLevel to number its levels 0 to 3 in the order L, M, Q, H.
            m_qrLevel = QrErrorLevel(first - '0');
            break;
        case 80: // store the data
            if (first != '0')
                throw invalid(u"QR store"_s, first, at);
            // The data outlives a print, so a second print command repeats the code until restart
            // clears it.
            m_qrData = parameters.mid(1);
            break;
        case 81: // print what was stored
            if (first != '0')
                throw invalid(u"QR print"_s, first, at);
            printQrCode(at);
            break;
        default:
            throw unknown(u"GS ( k 1"_s, function, at);
        }
    }

    void printQrCode(qsizetype at)
    {
        requireLineStart(u"GS ( k"_s, at);
        const std::optional<PrintedImage> image
            = drawQrCode(m_qrData, m_qrLevel, m_qrModuleDots, m_alignment);
        if (!image)
            throw StreamError{u"GS ( k at offset %1 prints a QR code of %2 bytes, which no QR "
                              "code holds"_s.arg(at)
                                  .arg(m_qrData.size())};
        if (image->widthDots > dotsFor(80))
            throw StreamError{
                u"the QR code at offset %1 is %2 dots wide; 80 mm paper holds %3"_s.arg(at)
                    .arg(image->widthDots)
                    .arg(dotsFor(80))};
        // scanQrCode is given only the picture, so the recorded text comes from the drawn dots and
        // not from m_qrData.
        m_receipt.scannedCodes << scanQrCode(*image);
        m_receipt.blocks.emplace_back(*image);
    }

    static StreamError invalid(const QString &what, unsigned char value, qsizetype at)
    {
        return {u"GS ( k at offset %1 has an invalid %2 %3"_s.arg(at).arg(what, hexByte(value))};
    }

    void cut(qsizetype at)
    {
        const unsigned char mode = next(at, u"GS V"_s);
        switch (mode) {
        case 0x00:
        case '0':
        case 'A': // with a feed before the cut
            m_receipt.cut = CutKind::full;
            break;
        case 0x01:
        case '1':
        case 'B':
            m_receipt.cut = CutKind::partial;
            break;
        default:
            throw unknown(u"GS V"_s, mode, at);
        }
        // Modes A and B carry one more byte; left unread, it would be taken for the start of the
        // next command.
        if (mode == 'A' || mode == 'B')
            next(at, u"GS V"_s); // the feed is the cutter's business, not the picture's
        requireLineStart(u"GS V"_s, at);

        if (m_initialised)
            m_receipts.emplace_back(std::move(m_receipt));
        else
            reject(u"the receipt does not start with the initialise command (ESC @)"_s);
        restart();
    }

    // Pictures and cuts happen at the start of a line; text still waiting for its line feed
    // would never print.
    void requireLineStart(const QString &name, qsizetype at) const
    {
        if (!m_line.isEmpty())
            throw StreamError{
                u"%1 at offset %2 comes in the middle of a text line"_s.arg(name).arg(at)};
    }

    Alignment alignment(unsigned char value, qsizetype at) const
    {
        switch (value) {
        case 0:
        case '0':
            return Alignment::left;
        case 1:
        case '1':
            return Alignment::centre;
        case 2:
        case '2':
            return Alignment::right;
        default:
            throw StreamError{
                u"ESC a at offset %1 has an invalid alignment %2"_s.arg(at).arg(hexByte(value))};
        }
    }

    // The next byte of the command starting at `at`.
    unsigned char next(qsizetype at, const QString &command)
    {
        if (m_pos >= m_stream.size())
            throw StreamError{u"the stream ends inside %1 at offset %2"_s.arg(command).arg(at)};
        return static_cast<unsigned char>(m_stream.at(m_pos++));
    }

    // A two-byte number, low byte first.
    int number(qsizetype at, const QString &command)
    {
        // Read in its own statement because C++ leaves the evaluation order of the operands of |
        // open. Bytes 0x80 0x01 give 128 + 256 = 384.
        const int low = next(at, command);
        return low | next(at, command) << 8;
    }

    static StreamError unknown(const QString &prefix, unsigned char code, qsizetype at)
    {
        // Printable codes show as themselves, others in hex: "ESC E" but "ESC 01".
        const QString shown = code > 0x20 && code < 0x7f ? QString(QChar(code)) : hexByte(code);
        return {u"unknown command %1 %2 at offset %3"_s.arg(prefix, shown).arg(at)};
    }

    // Drops what was read of the open receipt and keeps only the reason.
    void reject(const QString &reason)
    {
        m_receipts.emplace_back(RejectedReceipt{reason});
        restart();
    }

    // Puts back the state a receipt begins with, leaving m_pos and m_receipts alone. The first
    // receipt gets the same values from the field initialisers below, so change both together.
    void restart()
    {
        m_receipt = {};
        m_codePage.reset();
        m_qrData.clear();
        m_qrModuleDots = 3;
        m_qrLevel = QrErrorLevel::low;
        m_begun = false;
        m_initialised = false;
        m_alignment = Alignment::left;
        m_line.clear();
    }

    // A reference, so the byte array must outlive the decoder; decodeEscPosStream uses the decoder
    // up within one expression.
    const QByteArray &m_stream;
    qsizetype m_pos = 0;
    std::vector<DecodedReceipt> m_receipts;

    // The receipt being read.
    PrintedReceipt m_receipt;
    bool m_begun = false;
    bool m_initialised = false;
    Alignment m_alignment = Alignment::left;
    QByteArray m_line; // text bytes waiting for their line feed
    qsizetype m_lineStart = 0;
    Alignment m_lineAlignment = Alignment::left;
    std::optional<const char *> m_codePage; // none: UTF-8
    // The QR code functions' settings, as a printer starts them.
    QByteArray m_qrData;
    int m_qrModuleDots = 3;
    QrErrorLevel m_qrLevel = QrErrorLevel::low;
};

} // namespace

std::vector<DecodedReceipt> decodeEscPosStream(const QByteArray &stream)
{
    return StreamDecoder(stream).decode();
}

} // namespace virtualprinter
