// Serial thermal printers on a pseudo-terminal pair: the same bytes as the network printer, and
// the ports that cannot be printed to (missing, busy, a printer that stops reading).

#include "loopback_printer.h"
#include "pseudo_terminal.h"
#include "receipt_samples.h"
#include "services/esc_pos_serial.h"
#include "services/printer_connection_exception.h"
#include "services/receipt_printer.h"
#include "settle.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Everything the ESC/POS stream carries: a logo, text in a code page, the sale's QR code, the
// cut; then a drawer pulse as a job of its own.
void printAndOpenTheDrawer(const PosTerminalSettings &settings)
{
    ReceiptData receipt = samplePrint();
    receipt.header = u"Caf\u00e9 Rurore \u20ac"_s;
    receipt.scanCode = receipt.saleId;
    receipt.logoBytes = encodedImage(paintedImage(
        600, 150, [](int x, int) { return x < 300 ? qRgb(0, 0, 0) : qRgb(255, 255, 255); }));
    const std::unique_ptr<ReceiptPrinter> printer
        = ReceiptPrinterFactory::createDelegatePrinter(settings);
    await(printer->printReceipt(receipt));
    await(printer->openCashDrawer(CashDrawerPin::pin5));
}

PosTerminalSettings thermal(ReceiptPrinterType type)
{
    return PosTerminalSettings{}.copyWith({.printerType = type,
        .paperWidth = ReceiptPaperWidth::mm58,
        .characterSet = PrinterCharacterSet::cp858});
}

TEST(SerialPrinterTest, SendsTheNetworkPrintersBytesOverTheLine)
{
    LoopbackPrinter network;
    PosTerminalSettings overNetwork = thermal(ReceiptPrinterType::networkEscPos);
    overNetwork.networkHost = u"127.0.0.1"_s;
    overNetwork.networkPort = network.port();
    printAndOpenTheDrawer(overNetwork);
    const QList<QByteArray> jobs = network.streams(2);
    ASSERT_EQ(jobs.size(), 2);
    const QByteArray expected = jobs[0] + jobs[1];

    // A line without modem lines cannot hold the printer back: hardware flow control prints too.
    for (const SerialFlowControl flowControl :
        {SerialFlowControl::none, SerialFlowControl::hardware}) {
        SCOPED_TRACE(storedName(flowControl).toStdString());
        PseudoTerminal line;
        PosTerminalSettings overSerial = thermal(ReceiptPrinterType::serialEscPos);
        overSerial.serialPort = u" "_s + line.devicePath() + u" "_s;
        overSerial.serialBaudRate = 115200;
        overSerial.serialFlowControl = flowControl;
        printAndOpenTheDrawer(overSerial);
        EXPECT_EQ(line.read(expected.size()).toHex().toStdString(), expected.toHex().toStdString());
    }
}

TEST(SerialPrinterTest, APortThatCannotBeOpenedIsNamedWithTheReason)
{
    PseudoTerminal line;
    QSerialPort otherProgram;
    otherProgram.setPortName(line.devicePath());
    ASSERT_TRUE(otherProgram.open(QIODevice::WriteOnly));
    const QTemporaryDir folder;
    const QString missing = folder.filePath(u"ttyUSB9"_s);

    struct Case {
        QString port;
        QString message;
    };
    const Case cases[] = {
        {u"  "_s, u"Select the COM port for your serial printer."_s},
        {missing,
            u"Cannot open %1: this computer has no port of that name. Check the cable and the "
            "port chosen in Settings."_s.arg(missing)},
        {line.devicePath(),
            u"Cannot open %1: it is in use by another program."_s.arg(line.devicePath())},
    };
    for (const Case &c : cases) {
        PosTerminalSettings settings = thermal(ReceiptPrinterType::serialEscPos);
        settings.serialPort = c.port;
        const auto outcome = settle(
            ReceiptPrinterFactory::createDelegatePrinter(settings)->printReceipt(samplePrint()));
        ASSERT_TRUE(errorAs<PrinterConnectionException>(outcome.error)) << c.port.toStdString();
        EXPECT_EQ(errorText(outcome.error), c.message.toStdString());
    }
    EXPECT_EQ(line.read(1, 0ms), QByteArray()) << "nothing reached the line";
}

// The pseudo-terminal takes some kilobytes, then no more until the other end reads.
TEST(SerialPrinterTest, APrinterThatStopsReadingFailsAtTheDeadlineAndFreesThePort)
{
    PseudoTerminal line;
    SerialEscPosTransport transport(line.devicePath(), 115200, SerialFlowControl::none, 300ms);
    QElapsedTimer timer;
    timer.start();
    const auto outcome = settle(transport.send(QByteArray(1 << 20, 'x')));

    EXPECT_LT(timer.elapsed(), 5000);
    ASSERT_TRUE(errorAs<PrinterConnectionException>(outcome.error));
    EXPECT_EQ(errorText(outcome.error),
        u"The printer on %1 stopped taking data. Check that it is switched on, has paper and its "
        "cover is closed."_s.arg(line.devicePath())
            .toStdString());

    // Once the printer reads again, the next copy goes through.
    line.read(1 << 20, 100ms);
    await(transport.send("\x1b@"));
    EXPECT_EQ(line.read(2), QByteArray("\x1b@"));
}

} // namespace
