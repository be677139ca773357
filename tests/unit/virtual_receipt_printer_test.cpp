// The virtual receipt printer reading what the terminal sends: the decoder against the terminal's
// own encoder, the streams it must turn down, and the program itself as a network printer on
// 127.0.0.1 and a serial printer on a pseudo-terminal.

#include "escpos_stream_decoder.h"
#include "receipt_samples.h"
#include "services/esc_pos_image.h"
#include "services/esc_pos_network.h"
#include "services/receipt_formatter.h"
#include "services/receipt_printer.h"
#include "settle.h"
#include "virtual_printer_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace virtualprinter;

namespace {

// A 600 x 150 logo, black on its left half: 320 x 80 dots on 80 mm paper (two raster strips),
// 240 x 60 on 58 mm.
ReceiptData receiptWithLogo()
{
    ReceiptData receipt = samplePrint();
    receipt.header = u"Caf\u00e9 Rurore"_s; // sent as UTF-8
    // The black half ends at the exact middle of the source, so after scaling the edge falls on a
    // whole dot: column 160 of 320, or 120 of 240.
    receipt.logoBytes = encodedImage(paintedImage(
        600, 150, [](int x, int) { return x < 300 ? qRgb(0, 0, 0) : qRgb(255, 255, 255); }));
    return receipt;
}

// Flattens the variant to one string: a rejection keeps its reason, while a printed receipt loses
// its content. That lets tables of cases compare whole streams as plain lists.
QString describe(const DecodedReceipt &decoded)
{
    if (const auto *rejected = std::get_if<RejectedReceipt>(&decoded))
        return u"rejected: "_s + rejected->reason;
    return u"printed"_s;
}

// Gives one entry for each decoded receipt, in stream order, so a stream holding a good and a bad
// copy can be checked in one comparison.
std::vector<QString> outcomes(const QByteArray &stream)
{
    std::vector<QString> described;
    for (const DecodedReceipt &decoded : decodeEscPosStream(stream))
        described.push_back(describe(decoded));
    return described;
}

TEST(VirtualReceiptPrinterTest, ReadsTheTerminalsReceiptWithItsLogo)
{
    struct Case {
        int paperWidthMm;
        QSize logo;
    };
    for (const Case &c : {Case{58, {240, 60}}, Case{80, {320, 80}}}) {
        SCOPED_TRACE(c.paperWidthMm);
        // Empties the encoder's cache before each width, so an image encoded earlier in the
        // process plays no part in this round.
        EscPosImageEncoder::clearCache();
        const ReceiptData receipt = receiptWithLogo();
        const auto decoded
            = decodeEscPosStream(ReceiptFormatter::formatEscPos(receipt, c.paperWidthMm));
        // One cut must give one receipt; the assertion also guards the call to front() below.
        ASSERT_EQ(decoded.size(), 1u);
        const auto *printed = std::get_if<PrintedReceipt>(&decoded.front());
        ASSERT_TRUE(printed) << describe(decoded.front()).toStdString();

        // The feed after the logo, the text line by line (its last piece empty), then the two
        // feeds before the cut.
        const QStringList text = ReceiptFormatter::formatText(receipt, c.paperWidthMm).split(u'\n');
        // If the formatted text were "a\nb\n", the split would give a, b and an empty piece, and
        // the expected list would be: empty, a, b, empty, empty, empty.
        EXPECT_EQ(printed->textLines(), QStringList{QString()} + text + QStringList(2, QString()));
        EXPECT_EQ(printed->imageSizes(), QList<QSize>{c.logo});
        EXPECT_EQ(printed->paperWidthMm(), c.paperWidthMm);
        EXPECT_EQ(printed->cut, CutKind::full);

        // The logo has to be the very first block, since std::get throws when the block holds
        // another type.
        const auto &logo = std::get<PrintedImage>(printed->blocks.front());
        EXPECT_EQ(logo.alignment, Alignment::centre);
        // On 80 mm paper the middle is 160: the dot at column 159 of row 79 is still black, and
        // column 160 is the first white one. Testing both sides of the edge catches a shift by a
        // single dot or a swapped bit order.
        const int middle = c.logo.width() / 2;
        EXPECT_TRUE(logo.dotAt(0, 0));
        EXPECT_TRUE(logo.dotAt(middle - 1, c.logo.height() - 1));
        EXPECT_FALSE(logo.dotAt(middle, 0));

        // The logo's feed and the three header lines centred; from the first rule on, left.
        std::vector<Alignment> alignments;
        // Image blocks are skipped, so the list has one alignment for each text line and matches
        // the order of textLines().
        for (const PrintedBlock &block : printed->blocks) {
            if (const auto *line = std::get_if<PrintedText>(&block))
                alignments.push_back(line->alignment);
        }
        std::vector<Alignment> expected(alignments.size(), Alignment::left);
        std::fill_n(expected.begin(), 4, Alignment::centre);
        EXPECT_EQ(alignments, expected);
    }
}

TEST(VirtualReceiptPrinterTest, ReadsFeedsCutsAndAlignmentsInEveryForm)
{
    struct Case {
        QByteArray cut;
        CutKind kind;
    };
    // These are the bytes that follow GS V. The letter forms A and B carry one more byte, the feed
    // before the cut, which the decoder has to consume as part of the command. The zero byte needs
    // an explicit length, because a QByteArray built from a plain literal ends at the first NUL.
    const Case cases[]
        = {{QByteArray("\x00", 1), CutKind::full}, {"0", CutKind::full}, {"A\x10", CutKind::full},
            {"\x01", CutKind::partial}, {"1", CutKind::partial}, {"B\x10", CutKind::partial}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cut.toHex().toStdString());
        // Initialise, align right, one line of text, feed three lines, then the start of the cut.
        // The letters a and d are written as \x61 and \x64 because they are hex digits: after \x1b
        // they would be read as part of the same escape.
        const QByteArray stream = QByteArray("\x1b@\x1b\x61\x02Right\n\x1b\x64\x03\x1dV") + c.cut;
        const auto decoded = decodeEscPosStream(stream);
        ASSERT_EQ(decoded.size(), 1u);
        const auto *printed = std::get_if<PrintedReceipt>(&decoded.front());
        ASSERT_TRUE(printed) << describe(decoded.front()).toStdString();
        // The three empty entries come from ESC d 3.
        EXPECT_EQ(printed->textLines(), (QStringList{u"Right"_s, {}, {}, {}}));
        EXPECT_EQ(std::get<PrintedText>(printed->blocks.front()).alignment, Alignment::right);
        EXPECT_EQ(printed->cut, c.kind);
    }
}

TEST(VirtualReceiptPrinterTest, TurnsDownStreamsAPrinterCouldNotPrint)
{
    EscPosImageEncoder::clearCache();
    // A valid receipt from which most cases are cut. Its first two bytes are ESC @ and its last
    // three are the cut, so mid(2) and chopped(3) each remove exactly one command.
    const QByteArray good = ReceiptFormatter::formatEscPos(receiptWithLogo(), 58);
    const QString printed = u"printed"_s;
    struct Case {
        const char *name;
        QByteArray stream;
        std::vector<QString> outcomes;
    };
    // Offsets count from the start of the whole stream. In the truncated raster the raster command
    // begins at 2 + 3 = 5, and 30 bytes times 48 rows gives the 1440 expected. In the unknown
    // command case the second receipt starts at good.size() and its ESC @ takes two bytes, hence
    // the + 2. Receipts completed before the error are still reported as printed.
    const Case cases[] = {
        {"two copies", good + good, {printed, printed}},
        {"no initialise", good.mid(2),
            {u"rejected: the receipt does not start with the initialise command (ESC @)"_s}},
        {"no cut", good.chopped(3), {u"rejected: the receipt ends without a cut (GS V)"_s}},
        {"a copy without its cut, then a whole one", good.chopped(3) + good,
            {u"rejected: the receipt ends without a cut (GS V)"_s, printed}},
        // ESC @, ESC a 1, then the first strip's header: 30 bytes by 48 rows of dots expected.
        {"truncated raster", good.left(2 + 3 + 8 + 100),
            {u"rejected: the stream ends inside GS v 0 at offset 5: 1440 bytes of dots expected, "
             "100 received"_s}},
        {"truncated command", good.left(4),
            {u"rejected: the stream ends inside ESC a at offset 2"_s}},
        // Nothing after an unknown command can be read.
        {"unknown command", good + "\x1b@\x1b!\x10" + good,
            {printed, u"rejected: unknown command ESC ! at offset %1"_s.arg(good.size() + 2)}},
        {"control byte", "\x1b@\r\n\x1dV\x00",
            {u"rejected: unknown control byte 0D at offset 2"_s}},
        {"not UTF-8", QByteArray("\x1b@\x1b\x61\x01ok \xff\n\x1dV\x00", 11),
            {u"rejected: the text at offset 5 is not UTF-8"_s}},
        {"empty", {}, {u"rejected: the connection sent nothing"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The called name is the helper above; the member of the same name holds the expected
        // list.
        EXPECT_EQ(outcomes(c.stream), c.outcomes);
    }
}

// The printer draws the fiscal link's and the sale's QR codes where the terminal asked for them,
// and a scanner reads the whole link and the sale id back from the dots, on either roll.
TEST(VirtualReceiptPrinterTest, DrawsTheReceiptsQrCodeAndReadsItBack)
{
    ReceiptData receipt = samplePrint();
    // The sale's code is the full id, while the printed reference line checked below shows just
    // its first eight characters.
    receipt.scanCode = u"1a2b3c4d-0000-4000-8000-000000000001"_s;
    receipt.fiscalNumber = u"F-1"_s;
    receipt.fiscalQrUrl = u"https://verify.invalid/fiscal/receipt?fn=F-1&sig=abc123"_s;
    for (const int paper : {58, 80}) {
        SCOPED_TRACE(paper);
        const auto decoded = decodeEscPosStream(ReceiptFormatter::formatEscPos(receipt, paper));
        ASSERT_EQ(decoded.size(), 1u);
        const auto *printed = std::get_if<PrintedReceipt>(&decoded.front());
        ASSERT_TRUE(printed) << describe(decoded.front()).toStdString();
        // The order matters: the fiscal link comes first, then the sale's code.
        EXPECT_EQ(printed->codeLines(),
            (QStringList{
                u"QR code: "_s + *receipt.fiscalQrUrl, u"QR code: "_s + receipt.scanCode}));
        // The fourth block from the end is the second QR code. The reference line and the two
        // feeds before the cut follow it, which is also why that line is third from the end in
        // textLines().
        const auto *code
            = std::get_if<PrintedImage>(&printed->blocks.at(printed->blocks.size() - 4));
        // If the layout after the code gains or loses a block, this assertion fails before the
        // pointer is used.
        ASSERT_TRUE(code);
        EXPECT_EQ(code->alignment, Alignment::centre);
        EXPECT_LE(code->widthDots, dotsFor(paper));
        EXPECT_EQ(
            printed->textLines().at(printed->textLines().size() - 3).trimmed(), u"Ref 1a2b3c4d"_s);
    }
}

// The printer reads the terminal's code pages as its own tables say, not as the terminal's do.
TEST(VirtualReceiptPrinterTest, ReadsTextInTheCodePageChosen)
{
    ReceiptData receipt = samplePrint();
    receipt.header = u"Café 5 €"_s;
    // Code page 437 has no euro sign, so a question mark is expected in its place; the other two
    // pages have one. The accented letter exists in all three, but not at the same byte
    // everywhere: it is 82 in 437 and 858, and E9 in 1252.
    for (const auto &[set, header] : {std::pair{PrinterCharacterSet::cp437, u"Café 5 ?"_s},
             {PrinterCharacterSet::cp858, u"Café 5 €"_s},
             {PrinterCharacterSet::cp1252, u"Café 5 €"_s}}) {
        SCOPED_TRACE(storedName(set).toStdString());
        const auto decoded = decodeEscPosStream(ReceiptFormatter::formatEscPos(receipt, 58, set));
        ASSERT_EQ(decoded.size(), 1u);
        const auto *printed = std::get_if<PrintedReceipt>(&decoded.front());
        ASSERT_TRUE(printed) << describe(decoded.front()).toStdString();
        // Trimming drops the padding, so just the characters of the header are compared.
        EXPECT_EQ(printed->textLines().first().trimmed(), header);
    }
    // The table number is refused as soon as it is read, so this stream needs neither text nor a
    // cut. The command starts after the two bytes of ESC @.
    EXPECT_EQ(outcomes(QByteArray("\x1b@\x1bt\x05", 5)),
        std::vector<QString>{
            u"rejected: ESC t at offset 2 chooses code table 5, which the virtual printer does "
            "not know"_s});
}

// The terminal's drawer job prints nothing and cuts nothing; a pulse inside a receipt is listed
// with it.
TEST(VirtualReceiptPrinterTest, ListsTheDrawerPulsesItIsSent)
{
    const QByteArray drawerJob = ReceiptFormatter::formatDrawerPulse(CashDrawerPin::pin2);
    // The length of 15 keeps the final zero byte, which is the argument of the cut. In the pulse
    // command 01 selects pin 5, and the two times count in steps of 2 ms: 19 hex is 25, so 50 ms
    // on, and FA hex is 250, so 500 ms off.
    const QByteArray receipt("\x1b@Paid\n\x1bp\x01\x19\xfa\x1dV\x00", 15);
    // The drawer job has no cut, yet the receipt that follows must not be merged with it. Placing
    // the job both before and after the receipt covers a job closed by the next one and a job
    // closed by the end of the stream.
    const auto decoded = decodeEscPosStream(drawerJob + receipt + drawerJob);
    ASSERT_EQ(decoded.size(), 3u);
    const auto *opened = std::get_if<PrintedReceipt>(&decoded[0]);
    ASSERT_TRUE(opened) << describe(decoded[0]).toStdString();
    EXPECT_TRUE(opened->blocks.empty());
    EXPECT_EQ(opened->cut, CutKind::none);
    EXPECT_EQ(
        opened->drawerLines(), QStringList{u"Cash drawer opened: pin 2, 50 ms on, 500 ms off"_s});
    const auto *paid = std::get_if<PrintedReceipt>(&decoded[1]);
    ASSERT_TRUE(paid) << describe(decoded[1]).toStdString();
    EXPECT_EQ(paid->textLines(), QStringList{u"Paid"_s});
    EXPECT_EQ(
        paid->drawerLines(), QStringList{u"Cash drawer opened: pin 5, 50 ms on, 500 ms off"_s});
    EXPECT_TRUE(std::holds_alternative<PrintedReceipt>(decoded[2]));

    // The pin number is checked even though the command has its full length.
    EXPECT_EQ(outcomes(QByteArray("\x1b@\x1bp\x07\x19\xfa", 7)),
        std::vector<QString>{u"rejected: ESC p at offset 2 names drawer pin 07"_s});
}

TEST(VirtualReceiptPrinterTest, FilesWhatTheTerminalsNetworkAndSerialPrintersSend)
{
    for (const PrinterLine line : {PrinterLine::network, PrinterLine::serial}) {
        SCOPED_TRACE(line == PrinterLine::network ? "network" : "serial");
        VirtualPrinterProcess printer(line);
        PosTerminalSettings settings;
        settings.printerType = line == PrinterLine::network ? ReceiptPrinterType::networkEscPos
                                                            : ReceiptPrinterType::serialEscPos;
        settings.networkHost = u"127.0.0.1"_s;
        // Both the network and the serial address are filled in each round; printerType is what
        // tells the two rounds apart.
        settings.networkPort = printer.port();
        settings.serialPort = printer.devicePath();
        settings.serialBaudRate = 115200;
        settings.paperWidth = ReceiptPaperWidth::mm80;
        const ReceiptData receipt = receiptWithLogo();
        // The job is awaited before the program is asked to finish, so the report is read after
        // the whole receipt was sent.
        await(ReceiptPrinterFactory::createDelegatePrinter(settings)->printReceipt(receipt));

        // Starts at a value that neither success nor rejection uses, so an exit code that was
        // never filled in cannot pass.
        int exitCode = -1;
        const QString report = printer.finish(&exitCode);
        EXPECT_EQ(exitCode, 0);
        // Anchored at both ends, and a dot does not match a line break, so extra lines in the
        // report make the match fail. The capture leaves out .png because the text file shares the
        // same base name.
        static const QRegularExpression filed(
            u"^Receipt 1: 80 mm, 14 lines, logo 320x80 -> (.+)\\.png$"_s);
        const auto match = filed.match(report);
        ASSERT_TRUE(match.hasMatch()) << report.toStdString();
        const QString base = match.captured(1);
        EXPECT_EQ(QFileInfo(base).absoluteDir(), printer.folder());

        QFile text(base + u".txt"_s);
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        // Each line in the file ends with a line break. The leading one is the feed after the
        // logo; of the three at the end, the first closes the empty last piece of the text and the
        // other two are the feeds before the cut.
        EXPECT_EQ(QString::fromUtf8(text.readAll()),
            u"\n"_s + ReceiptFormatter::formatText(receipt, 80) + u"\n\n\n"_s);

        // 576 dots wide; the logo centred at the top, black on its left half.
        const QImage picture(base + u".png"_s);
        ASSERT_EQ(picture.width(), 576);
        // Centring puts the logo's left edge at (576 - 320) / 2 = 128. Black therefore covers
        // columns 128 to 287 and white starts at 288; row 79 is the last of the logo's 80 rows.
        // Column 127 is bare paper.
        const auto dark = [&](int x, int y) { return qGray(picture.pixel(x, y)) < 128; };
        EXPECT_TRUE(dark(128, 0));
        EXPECT_TRUE(dark(287, 79));
        EXPECT_FALSE(dark(127, 0));
        EXPECT_FALSE(dark(288, 0));
        // Ink on the header line, below the logo and its feed.
        bool inked = false;
        // Looks for any dark pixel in rows 110 to 139 and leaves both loops at the first one. It
        // proves that text was drawn there, not which text.
        for (int y = 110; y < 140 && !inked; ++y) {
            for (int x = 0; x < picture.width() && !inked; ++x)
                inked = dark(x, y);
        }
        EXPECT_TRUE(inked);
    }
}

TEST(VirtualReceiptPrinterTest, SaysWhyItTurnsAStreamDownAndFilesNothing)
{
    VirtualPrinterProcess printer;
    // The bytes go straight to the transport, because the last three, the cut, have to be removed
    // from what the formatter produced.
    const QByteArray withoutCut = ReceiptFormatter::formatEscPos(samplePrint(), 58).chopped(3);
    await(networkEscPosTransport(u"127.0.0.1"_s, printer.port())->send(withoutCut));

    int exitCode = -1;
    EXPECT_EQ(
        printer.finish(&exitCode), u"Receipt 1: rejected: the receipt ends without a cut (GS V)"_s);
    // A rejected receipt must also show in the exit code, so a script can notice it without
    // reading the report.
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(printer.errors().contains(u"the receipt ends without a cut (GS V)"_s));
    // Neither a text file nor a picture may be left behind for a rejected receipt.
    EXPECT_TRUE(printer.folder().isEmpty());
}

} // namespace
