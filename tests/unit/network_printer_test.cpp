// Network thermal printers against listeners on 127.0.0.1: the exact stream per copy, the
// refused and the silent printer, and the host as typed.

#include "loopback_printer.h"
#include "receipt_samples.h"
#include "services/esc_pos_network.h"
#include "services/printer_connection_exception.h"
#include "services/receipt_formatter.h"
#include "services/receipt_printer.h"
#include "settle.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Fields not set here keep their defaults, including the 80 mm paper that the expected stream
// below is formatted for.
PosTerminalSettings networkSettings(const QString &host, quint16 port, int copies = 1)
{
    PosTerminalSettings settings;
    settings.printerType = ReceiptPrinterType::networkEscPos;
    settings.networkHost = host;
    settings.networkPort = port;
    settings.copies = copies;
    return settings;
}

TEST(NetworkPrinterTest, EachCopyIsOneWholeStreamOnItsOwnConnection)
{
    LoopbackPrinter printer;
    const ReceiptData receipt = samplePrint();

    // Two copies are asked for and the listener records a stream per connection, so copies joined
    // on one connection would not show up as two equal streams.
    await(ReceiptPrinterFactory::fromSettings(networkSettings(u"127.0.0.1"_s, printer.port(), 2))
              ->printReceipt(receipt));

    const QByteArray expected = ReceiptFormatter::formatEscPos(receipt, 80);
    const QList<QByteArray> streams = printer.streams(2);
    ASSERT_EQ(streams.size(), 2);
    for (const QByteArray &stream : streams) {
        EXPECT_EQ(stream, expected);
        EXPECT_TRUE(stream.startsWith("\x1b\x40"));
        // The cut command GS V 0 ends in a zero byte, so the length is given; read as a plain C
        // string it would stop after two bytes.
        EXPECT_TRUE(stream.endsWith(QByteArray("\x1d\x56\x00", 3)));
    }
}

TEST(NetworkPrinterTest, TheHostIsTrimmedBeforeConnecting)
{
    LoopbackPrinter printer;
    await(networkEscPosTransport(u"  127.0.0.1 \t"_s, printer.port())->send("\x1b\x40 hello"));
    EXPECT_EQ(printer.streams(1), QList<QByteArray>{"\x1b\x40 hello"});
}

TEST(NetworkPrinterTest, ABlankHostAsksForOne)
{
    // A null string and one of spaces are both empty once trimmed, so the error asks for a host
    // instead of reporting a failed connection.
    for (const QString &host : {QString(), u"   "_s}) {
        const auto outcome = settle(networkEscPosTransport(host, 9100)->send("x"));
        ASSERT_TRUE(errorAs<PrinterConnectionException>(outcome.error));
        EXPECT_EQ(errorText(outcome.error), "Enter the printer IP address or hostname.");
    }
}

TEST(NetworkPrinterTest, ARefusedConnectionFailsAtOnceNamingTheTrimmedHost)
{
    const quint16 port = closedLoopbackPort();
    QElapsedTimer timer;
    timer.start();
    const auto outcome = settle(networkEscPosTransport(u" 127.0.0.1 "_s, port)->send("x"));

    // The limit lies well below the five-second connection timeout, so a refusal that was waited
    // out like a silent printer would fail here.
    EXPECT_LT(timer.elapsed(), 1000);
    ASSERT_TRUE(errorAs<PrinterConnectionException>(outcome.error));
    EXPECT_EQ(errorText(outcome.error),
        u"Could not reach 127.0.0.1:%1 — Connection refused"_s.arg(port).toStdString());
}

TEST(NetworkPrinterTest, APrinterThatNeverAnswersFailsAfterFiveSeconds)
{
    SilentPrinter printer;
    QElapsedTimer timer;
    timer.start();
    const auto outcome = settle(networkEscPosTransport(u"127.0.0.1"_s, printer.port())->send("x"));

    // The lower bound allows 100 ms of timer inaccuracy and the upper one leaves a slow machine
    // two seconds; the message differs from the refused case only in its reason.
    EXPECT_GE(timer.elapsed(), 4900);
    EXPECT_LT(timer.elapsed(), 7000);
    ASSERT_TRUE(errorAs<PrinterConnectionException>(outcome.error));
    EXPECT_EQ(errorText(outcome.error),
        u"Could not reach 127.0.0.1:%1 — Connection timed out"_s.arg(printer.port()).toStdString());
}

} // namespace
