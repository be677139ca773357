// Office printers and raw spooler jobs through the print system: the receipt page as PDF (read back
// with pdftotext), and jobs sent to the private CUPS scheduler of tests/printing/start-cups, whose
// queues capture what they receive byte for byte.

#include "captured_output.h"
#include "receipt_samples.h"
#include "services/printer_connection_exception.h"
#include "services/printer_platform.h"
#include "services/receipt_formatter.h"
#include "services/receipt_pdf_page.h"
#include "services/receipt_printer.h"
#include "settle.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

// GoogleTest finds this through argument-dependent lookup when an assertion fails, so it has to
// stay in the namespace of SystemPrinter. Moved into the unnamed namespace below, it would not be
// picked up, and a failed comparison would print raw bytes instead of name, address and default
// flag.
void PrintTo(const SystemPrinter &printer, std::ostream *out)
{
    *out << "{" << printer.name.toStdString() << ", " << printer.address.toStdString() << ", "
         << printer.isDefault << "}";
}

namespace {

const QString kCaptureFolder = QStringLiteral(ORVANE_TEST_CUPS_ROOT "/capture/");
const QString kRawQueue = u"orvane-raw"_s;
const QString kOfficeQueue = u"orvane-office"_s; // the scheduler's default

// 5 mm in PDF points, at 72 points to the inch and 25.4 mm to the inch: about 14.17.
constexpr qreal kMarginPt = 5 * 72 / 25.4;

// ---- The page, read back from its PDF ----------------------------------------------------------

struct Word {
    // Still escaped as pdftotext writes it, so an ampersand would read as its entity.
    QString text;
    // Points from the top left corner of the page, with y growing downwards.
    qreal xMin, yMin, xMax, yMax;
};

struct PdfPage {
    // Width and height stay 0 when no page could be read, which fails the size checks.
    qreal width = 0;
    qreal height = 0;
    QList<QList<Word>> lines; // words grouped by their line, top to bottom
};

// pdftotext, or an empty string when it cannot run.
QString pdfToText(const QByteArray &pdf, const QStringList &options)
{
    // The file is deleted when this goes out of scope, which is after the process has finished
    // reading it.
    QTemporaryFile file;
    if (!file.open() || file.write(pdf) != pdf.size())
        return {};
    // QFile buffers writes; without the flush the other process could find the file empty or cut
    // short.
    file.flush();
    QProcess process;
    // The trailing dash sends the text to standard output instead of a file beside the input.
    process.start(u"pdftotext"_s, options + QStringList{file.fileName(), u"-"_s});
    // Waits at most ten seconds. A program that could not be started also ends up here, so callers
    // see one kind of failure: empty text.
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Parses the bounding-box output of pdftotext with two patterns. Empty output matches neither and
// gives a page without lines, so callers assert on the lines before taking the first or last.
PdfPage readPage(const QByteArray &pdf)
{
    const QString html = pdfToText(pdf, {u"-bbox"_s});
    PdfPage page;
    static const QRegularExpression size(uR"re(<page width="([\d.]+)" height="([\d.]+)">)re"_s);
    if (const auto m = size.match(html); m.hasMatch()) {
        page.width = m.captured(1).toDouble();
        page.height = m.captured(2).toDouble();
    }
    static const QRegularExpression word(uR"re(<word xMin="([\d.]+)" yMin="([\d.]+)" )re"_s
        + uR"re(xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"_s);
    // The map iterates in ascending key order, which puts the lines top to bottom. Tops of 20.2
    // and 20.4 share key 20, while 20.4 and 20.6 would be split into 20 and 21. Words within a
    // line keep the order pdftotext gave them.
    std::map<qint64, QList<Word>> byLine; // keyed by the rounded top edge
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const Word w{m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
            m.captured(3).toDouble(), m.captured(4).toDouble()};
        byLine[qRound64(w.yMin)].append(w);
    }
    for (const auto &[top, words] : byLine)
        page.lines.append(words);
    return page;
}

class ReceiptPdfPageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
            GTEST_SKIP() << "pdftotext (poppler-utils, see scripts/setup) is needed to read pages";
    }

    // Adds a long description with a large amount to the sample, to strain the amount column, and
    // a logo four times as wide as it is high.
    static ReceiptData receiptWithLogo()
    {
        ReceiptData receipt = samplePrint();
        receipt.lines.append({u"A much longer item description"_s, 12, 99999});
        receipt.logoBytes = encodedImage(plainImage(400, 100));
        return receipt;
    }
};

TEST_F(ReceiptPdfPageTest, APageAsWideAsTheRollWithEveryAmountInOneColumn)
{
    for (const int paper : {58, 80}) {
        const ReceiptData receipt = receiptWithLogo();
        const PdfPage page = readPage(ReceiptPdfPage(receipt, paper).toPdf());
        // The setting 58 gives a page 57 mm wide (57 * 72 / 25.4 = 161.57), and 80 gives the full
        // 80 mm (226.77). The tolerance of 0.5 covers the rounding.
        const qreal width = paper == 58 ? 161.57 : 226.77; // Qt rounds to whole points
        EXPECT_NEAR(page.width, width, 0.5) << paper;

        // The plain-text receipt supplies the expected line count. Blank lines are left out
        // because they put no words on the page.
        const QStringList text = ReceiptFormatter::formatText(receipt, paper).split(u'\n');
        const auto printed = std::count_if(text.begin(), text.end(),
            [](const QString &line) { return !line.trimmed().isEmpty(); });
        ASSERT_EQ(page.lines.size(), printed) << paper;

        // Nothing runs into the margins, and the amounts of the item lines and the TOTAL line
        // end at one right edge: in a monospaced face equal-length lines are equally long.
        QList<qreal> amountEdges;
        // No line is empty here, since readPage creates an entry only when it has a word to
        // append.
        for (const QList<Word> &line : page.lines) {
            EXPECT_GE(line.constFirst().xMin, kMarginPt - 0.5) << paper;
            EXPECT_LE(line.constLast().xMax, page.width - kMarginPt + 0.5) << paper;
            if (line.constLast().text == u"USD"_s)
                amountEdges.append(line.constLast().xMax);
        }
        // Guards constFirst() below and catches an amount that was lost or whose currency was torn
        // off the end of its line.
        ASSERT_EQ(amountEdges.size(), 4) << paper;
        for (const qreal edge : amountEdges)
            EXPECT_NEAR(edge, amountEdges.constFirst(), 0.3) << paper;
        // Equal edges alone would also pass for a column in the middle of the page, so the shared
        // edge must also lie within 3 points of the right margin.
        EXPECT_NEAR(amountEdges.constFirst(), page.width - kMarginPt, 3) << paper;
    }
}

TEST_F(ReceiptPdfPageTest, TheTextStartsBelowTheLogoAndThePageEndsWithIt)
{
    struct Case {
        int paper;
        bool logo;
        qreal textTop; // below the top margin
    };
    // With the 58 setting and a logo, the first word must start at least 43.5 and less than 48
    // points below the margin. Without a logo the range is -0.5 to 4, so no gap may remain where
    // the logo would have been.
    for (const Case c : {Case{58, true, 36 + 8}, Case{80, true, 48 + 8}, Case{80, false, 0}}) {
        ReceiptData receipt = receiptWithLogo();
        if (!c.logo)
            receipt.logoBytes.clear();
        const PdfPage page = readPage(ReceiptPdfPage(receipt, c.paper).toPdf());
        ASSERT_FALSE(page.lines.isEmpty());
        const qreal firstTop = page.lines.constFirst().constFirst().yMin - kMarginPt;
        EXPECT_GE(firstTop, c.textTop - 0.5) << c.paper << c.logo;
        EXPECT_LT(firstTop, c.textTop + 4) << c.paper << c.logo;
        // One continuous page: as tall as its content, however many lines.
        const qreal lastBottom = page.lines.constLast().constFirst().yMax;
        // Only the bottom margin may follow the last line, give or take 4 points, so a fixed page
        // length would fail.
        EXPECT_NEAR(page.height - kMarginPt, lastBottom, 4) << c.paper << c.logo;
    }
}

// ---- Jobs through CUPS ---------------------------------------------------------------------

QStringList cupsQueues()
{
    // CUPS allocates the array and the caller frees it, so the names are copied out first. With no
    // scheduler answering, the list is empty.
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(QString::fromUtf8(dests[i].name));
    cupsFreeDests(count, dests);
    return names;
}

// CUPS reports a failed query as -1. Callers compare with 0, so a scheduler that does not answer
// is never taken for an idle queue.
int activeJobs(const QString &queue)
{
    cups_job_t *jobs = nullptr;
    // The 0 asks for the jobs of all users, not just those of the current one.
    const int count = cupsGetJobs2(
        CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(count, jobs);
    return count;
}

// Sees finished jobs only, so call it after QueueCapture::received() has waited for the queue.
// Returns an empty string when there are none.
QString lastJobTitle(const QString &queue)
{
    cups_job_t *jobs = nullptr;
    const int count = cupsGetJobs2(
        CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_COMPLETED);
    QString title;
    // Job ids are positive and grow with each job, so the highest one is the latest whatever order
    // CUPS lists them in.
    int newest = 0;
    for (int i = 0; i < count; ++i) {
        if (jobs[i].id > newest) {
            newest = jobs[i].id;
            title = QString::fromUtf8(jobs[i].title);
        }
    }
    cupsFreeJobs(count, jobs);
    return title;
}

// What a queue's capture file gains from now on.
class QueueCapture
{
public:
    // Create this before sending the job: the file size at this moment separates older output from
    // new. A file that does not exist yet counts as size 0.
    explicit QueueCapture(const QString &queue)
        : m_queue(queue)
        , m_path(kCaptureFolder + queue)
        , m_start(QFileInfo(m_path).size())
    {
    }

    // Waits until the queue has finished its jobs and passed something on.
    QByteArray received() const
    {
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            // Both conditions are needed. An idle queue may not have received the job yet, and a
            // file that has grown may still be being written while the job is active.
            if (activeJobs(m_queue) == 0 && QFileInfo(m_path).size() > m_start)
                break;
            QThread::msleep(50);
        }
        // After a timeout this returns whatever has arrived, possibly nothing, so the caller's
        // comparison fails instead of the test hanging.
        return readFile(m_path).mid(m_start);
    }

    // Looks once without waiting, so it means something only after the job under test has been
    // received elsewhere.
    bool unchanged() const
    {
        return activeJobs(m_queue) == 0 && QFileInfo(m_path).size() == m_start;
    }

private:
    QString m_queue;
    QString m_path;
    // Must stay declared after m_path, because members are initialised in declaration order and
    // this one reads the path.
    qint64 m_start;
};

class CupsPrintingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const QStringList queues = cupsQueues();
        if (!queues.contains(kRawQueue) || !queues.contains(kOfficeQueue))
            GTEST_SKIP()
                << "no CUPS scheduler with the test queues answers on " ORVANE_TEST_CUPS_ROOT
                   "/cups.sock; start it with tests/printing/start-cups (as root)";
    }

    // Sends one receipt through the printer the factory picks for the type. Both types take their
    // queue from the same settings field, and all other settings keep their defaults.
    static Outcome<void> print(ReceiptPrinterType type, const QString &printerName,
        const ReceiptData &receipt = samplePrint())
    {
        PosTerminalSettings settings;
        settings.printerType = type;
        settings.windowsPrinterName = printerName;
        return settle(
            ReceiptPrinterFactory::createDelegatePrinter(settings)->printReceipt(receipt));
    }
};

TEST_F(CupsPrintingTest, AUsbPrinterGetsTheStreamByteForByteAsARawJob)
{
    ReceiptData receipt = samplePrint();
    // Every third column is white, starting at 0, and the rest are black. The pattern does not
    // repeat on byte boundaries, so shifted or swapped bits would change the stream.
    receipt.logoBytes = encodedImage(paintedImage(
        64, 16, [](int x, int) { return x % 3 ? qRgb(0, 0, 0) : qRgb(255, 255, 255); }));
    const QueueCapture raw(kRawQueue);

    // The spaces around the name check that it is trimmed before the queue is looked up.
    const auto outcome = print(ReceiptPrinterType::usbEscPos, u"  orvane-raw "_s, receipt);

    ASSERT_FALSE(outcome.error) << errorText(outcome.error);
    // The settings leave the paper width alone, so the expected stream is the one for 80.
    EXPECT_EQ(raw.received(), ReceiptFormatter::formatEscPos(receipt, 80));
}

TEST_F(CupsPrintingTest, AQueueThePrintSystemRefusesIsAFailureNamingIt)
{
    for (const ReceiptPrinterType type :
        {ReceiptPrinterType::usbEscPos, ReceiptPrinterType::windowsSystem}) {
        const auto outcome = print(type, u"Front desk"_s);
        ASSERT_TRUE(errorAs<PrinterConnectionException>(outcome.error));
        const std::string message = errorText(outcome.error);
        // Only the start and end are compared, since the reason in between is worded by the print
        // system.
        EXPECT_TRUE(message.starts_with("The printer \"Front desk\" did not accept the job: "))
            << message;
        EXPECT_TRUE(message.ends_with(". Check that it is installed and online, then print again."))
            << message;
    }
}

TEST_F(CupsPrintingTest, AnOfficePrinterGetsADocumentNamedDocumentWithTheReceiptText)
{
    const QString officeDevice = u"orvanecapture:"_s + kCaptureFolder + kOfficeQueue;
    struct Case {
        QString configured;
        QString queue;
    };
    const Case cases[] = {
        {kOfficeQueue, kOfficeQueue},
        {u" orvane-raw "_s, kRawQueue}, // by name, although it is not the default
        {officeDevice, kOfficeQueue}, // by address
        {u"  "_s, kOfficeQueue}, // the default printer
    };
    for (const Case &c : cases) {
        const QueueCapture target(c.queue);
        // Watches the queue that must stay untouched, so a job sent to both or to the wrong one is
        // noticed.
        const QueueCapture other(c.queue == kRawQueue ? kOfficeQueue : kRawQueue);

        const auto outcome = print(ReceiptPrinterType::windowsSystem, c.configured);

        ASSERT_FALSE(outcome.error) << errorText(outcome.error);
        const QByteArray document = target.received();
        EXPECT_TRUE(document.startsWith("%PDF-")) << c.configured.toStdString();
        // Layout mode keeps the label and its amount on one text line, which the pattern below
        // relies on.
        const QString text = pdfToText(document, {u"-layout"_s});
        static const QRegularExpression totalLine(u"TOTAL +22\\.50 USD"_s);
        EXPECT_TRUE(totalLine.match(text).hasMatch()) << text.toStdString();
        // Relies on received() above having waited until the job was finished.
        EXPECT_EQ(lastJobTitle(c.queue), u"Document"_s);
        EXPECT_TRUE(other.unchanged()) << c.configured.toStdString();
    }
}

TEST_F(CupsPrintingTest, TheInstalledPrintersAreListed)
{
    // The order counts in both lists: the office queue comes first.
    EXPECT_EQ(listSystemPrinters(), (QStringList{kOfficeQueue, kRawQueue}));
    const QList<SystemPrinter> printers = systemPrintersForDocuments();
    EXPECT_EQ(printers,
        (QList<SystemPrinter>{
            {kOfficeQueue, u"orvanecapture:"_s + kCaptureFolder + kOfficeQueue, true},
            {kRawQueue, u"orvanecapture:"_s + kCaptureFolder + kRawQueue, false}}));
}

// ---- Without a print system ------------------------------------------------------------------

// Points this thread's CUPS client at a scheduler that does not exist.
class NoPrintSystem
{
public:
    // CUPS takes a server name with a leading slash as a local socket path, so no network lookup
    // takes place.
    NoPrintSystem() { cupsSetServer("/nonexistent/orvane/cups.sock"); }
    // Null restores the default server. As a destructor it also runs when an ASSERT leaves the
    // test early, so later tests reach their scheduler again.
    ~NoPrintSystem() { cupsSetServer(nullptr); }
};

TEST(NoSystemPrintersTest, NothingIsListedAndAnOfficeReceiptSaysSoBeforeSending)
{
    const NoPrintSystem none;
    EXPECT_EQ(listSystemPrinters(), QStringList());

    PosTerminalSettings settings;
    settings.printerType = ReceiptPrinterType::windowsSystem;
    settings.windowsPrinterName = u"Front desk"_s;
    const auto outcome = settle(
        ReceiptPrinterFactory::createDelegatePrinter(settings)->printReceipt(samplePrint()));
    ASSERT_TRUE(errorAs<PrinterConnectionException>(outcome.error));
    // A printer name is configured, yet the error is about the empty list and not about a refused
    // job, which shows that the check comes before sending.
    EXPECT_EQ(errorText(outcome.error), "No system printers are installed.");
}

// ---- The rules on top of the print system ---------------------------------------------------

TEST(SystemPrinterRulesTest, TheSpoolerListFallsBackToQtsListWithoutUnnamedPrinters)
{
    // The return type is spelled out because a lambda that only throws would otherwise be deduced
    // to return void.
    const auto fails = []() -> QStringList { throw std::runtime_error("spooler down"); };
    const auto none = [] { return QStringList(); };
    const auto spooler = [] { return QStringList{u"Spooled"_s}; };
    const auto qtList = [] { return QStringList{QString(), u"Receipt"_s}; };

    // A spooler list with entries is used alone and not merged with Qt's. An empty list and an
    // exception both lead to the fallback, and if that is empty too the result is an empty list,
    // not an error.
    EXPECT_EQ(spoolerOrFallbackPrinterNames(spooler, qtList), QStringList{u"Spooled"_s});
    EXPECT_EQ(spoolerOrFallbackPrinterNames(none, qtList), QStringList{u"Receipt"_s});
    EXPECT_EQ(spoolerOrFallbackPrinterNames(fails, qtList), QStringList{u"Receipt"_s});
    EXPECT_EQ(spoolerOrFallbackPrinterNames(fails, none), QStringList());
}

TEST(SystemPrinterRulesTest, ThePrinterIsChosenByNameOrAddressElseDefaultElseFirst)
{
    const SystemPrinter front{u"Front"_s, u"ipp://10.0.0.5/front"_s, false};
    const SystemPrinter office{u"Office"_s, u"usb://HP/LaserJet"_s, true};
    const SystemPrinter back{u"Back"_s, u"socket://back"_s, false};
    struct Case {
        QList<SystemPrinter> printers;
        QString configured;
        SystemPrinter chosen;
    };
    // " Back " is trimmed and beats the default, Office. Blank text picks Office, or Front when no
    // printer is the default. An unknown "Front desk" becomes both name and address of a new
    // entry, so the receipt is not silently sent to another printer.
    const Case cases[] = {
        {{front, office, back}, u" Back "_s, back},
        {{front, office, back}, u"ipp://10.0.0.5/front"_s, front},
        {{front, office, back}, u""_s, office},
        {{front, back}, u"  "_s, front},
        {{front, office}, u"Front desk"_s, {u"Front desk"_s, u"Front desk"_s, false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(chooseSystemPrinter(c.printers, c.configured), c.chosen)
            << c.configured.toStdString();
}

} // namespace
