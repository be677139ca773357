#include "simulated_day.h"

#include "resident_memory.h"
#include "scanner_keys.h"
#include "screens/register/pos_screen_controller.h"
#include "screens/returns_controller.h"
#include "terminal.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <SQLiteCpp/Statement.h>

#include <cstdio>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSales = 1000;
constexpr int kReturnEvery = 20; // 50 returns in the day
constexpr int kHoldEvery = 20;
constexpr int kSectionTourEvery = 25;
const QString kSupervisorPin = u"2468"_s;

// Goods the scanner reads all day: ones sold by the unit with stock to spare.
QStringList scannableCodes(AppDatabase &database)
{
    return QCoro::waitFor(database.run([](SQLite::Database &db) {
        SQLite::Statement query(db,
            "SELECT DISTINCT p.sku FROM products p JOIN inventory_stock s ON s.product_id = p.id "
            "WHERE p.requires_serial = 0 AND s.quantity >= 40 LIMIT 300");
        QStringList codes;
        while (query.executeStep())
            codes.append(QString::fromStdString(query.getColumn(0).getString()));
        return codes;
    }));
}

QQuickItem *findVisible(QQuickItem *root, const QString &name)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findVisible(child, name))
            return found;
    }
    return nullptr;
}

// The cashier's hands on the window. Each step throws when the window does not answer.
class Cashier
{
public:
    Cashier(QQuickWindow &window, AppState &state)
        : m_window(window)
        , m_state(state)
    {
    }

    QQuickItem *item(const QString &name) { return findVisible(m_window.contentItem(), name); }

    void waitFor(const std::function<bool()> &condition, const char *what)
    {
        if (!QTest::qWaitFor(condition, 20000))
            throw std::runtime_error(what);
    }

    QQuickItem &waitForItem(const QString &name)
    {
        QQuickItem *found = nullptr;
        if (!QTest::qWaitFor([&] { return (found = item(name)) != nullptr; }, 20000))
            throw std::runtime_error("no visible " + name.toStdString());
        return *found;
    }

    // Layouts and pop-ups take their places just before a frame.
    void nextFrame()
    {
        QSignalSpy frames(&m_window, &QQuickWindow::frameSwapped);
        m_window.requestUpdate();
        frames.wait(1000);
    }

    void click(const QString &name)
    {
        QQuickItem &target = waitForItem(name);
        nextFrame();
        const QPointF centre = target.mapToScene(QPointF(target.width(), target.height()) / 2);
        QTest::mouseClick(&m_window, Qt::LeftButton, {}, centre.toPoint());
    }

    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(&m_window, c.toLatin1());
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(&m_window, key, modifiers);
    }

    void typeInto(const QString &name, const QString &text)
    {
        click(name);
        type(text);
    }

    void enterPin(const QString &pin)
    {
        for (const QChar digit : pin)
            click(u"pinKey"_s + digit);
    }

    void scan(const QString &code) { sendScan(m_window, code); }

    // Clicks the named item and returns once the section it leads to has come all the way in:
    // a page takes no clicks while it fades in.
    void clickToSection(const QString &name)
    {
        QQuickItem &stack = waitForItem(u"sectionStack"_s);
        const auto shown = [&stack] { return stack.property("currentItem").value<QQuickItem *>(); };
        QQuickItem *before = shown();
        click(name);
        waitFor([&] { return shown() != before && !stack.property("busy").toBool(); },
            "no section came in");
    }

    void openSection(const QString &key) { clickToSection(u"sidebarItem_"_s + key); }

    // The controller of the screen shown under the named item.
    template <typename Controller> Controller &controllerOf(const QString &screen)
    {
        auto *controller = waitForItem(screen).findChild<Controller *>();
        if (!controller)
            throw std::runtime_error("no controller under " + screen.toStdString());
        return *controller;
    }

    PosScreenController &registerScreen()
    {
        return controllerOf<PosScreenController>(u"posScreen"_s);
    }

    AppState &state() { return m_state; }

private:
    QQuickWindow &m_window;
    AppState &m_state;
};

// The amount a dialog shows ("USD 8.70"), in minor units.
qint64 shownMinor(const QString &text)
{
    return text.section(u' ', -1).remove(u'.').remove(u',').toLongLong();
}

class Day
{
public:
    Day(QQuickWindow &window, Terminal &terminal)
        : m_cashier(window, terminal.state)
        , m_codes(scannableCodes(terminal.database))
    {
        if (m_codes.isEmpty())
            throw std::runtime_error("the catalog has nothing to scan");
    }

    DayMemory run()
    {
        openTill();
        DayMemory memory;
        for (int sale = 1; sale <= kSales; ++sale) {
            sell(sale);
            if (sale % kReturnEvery == kReturnEvery / 2)
                returnLastSale();
            if (sale % kSectionTourEvery == 0)
                tourSections();
            if (sale == kSales / 2)
                printXReport();
            if (sale % 100 == 0) {
                const double mb = idleMegabytes();
                std::printf("after sale %d: %.1f MB\n", sale, mb);
                std::fflush(stdout);
                if (sale == 100)
                    memory.afterSale100Mb = mb;
                memory.afterLastSaleMb = mb;
            }
        }
        closeShift();
        return memory;
    }

private:
    void openTill()
    {
        m_cashier.openSection(u"shift"_s);
        m_cashier.typeInto(u"floatField"_s, u"100"_s);
        m_cashier.click(u"openTillButton"_s);
        m_cashier.waitFor([this] { return m_cashier.state().tillOpen(); }, "the till did not open");
        m_cashier.openSection(u"sale"_s);
    }

    void scanItems(int count)
    {
        PosScreenController &screen = m_cashier.registerScreen();
        for (int i = 0; i < count; ++i) {
            const qint64 before = screen.cartUnits();
            m_cashier.scan(m_codes[m_nextCode++ % m_codes.size()]);
            m_cashier.waitFor(
                [&] { return screen.cartUnits() > before; }, "a scan added nothing to the cart");
        }
    }

    // A few goods scanned; now and then the cart is held for the next customer and recalled.
    void sell(int sale)
    {
        scanItems(1 + sale % 3);
        if (sale % kHoldEvery == 3)
            holdAndRecall();
        pay(sale);
    }

    void holdAndRecall()
    {
        PosScreenController &screen = m_cashier.registerScreen();
        const qint64 units = screen.cartUnits();
        m_cashier.click(u"holdSaleButton"_s);
        m_cashier.waitFor([&] { return screen.cartUnits() == 0; }, "the cart was not held");
        m_cashier.openSection(u"held"_s);
        m_cashier.clickToSection(u"recallButton_0"_s);
        m_cashier.waitFor([&] { return m_cashier.registerScreen().cartUnits() == units; },
            "the held cart did not come back");
    }

    // Cash with Enter alone, by card, or split between cash and card.
    void pay(int sale)
    {
        PosScreenController &screen = m_cashier.registerScreen();
        m_cashier.click(u"takePaymentButton"_s);
        m_cashier.waitForItem(u"tenderedField"_s);
        switch (sale % 3) {
        case 0:
            m_cashier.nextFrame();
            m_cashier.key(Qt::Key_Enter, Qt::KeypadModifier);
            break;
        case 1:
            m_cashier.click(u"methodTile_card"_s);
            m_cashier.click(u"paymentCompleteButton"_s);
            break;
        default:
            splitCashAndCard();
        }
        m_cashier.waitFor(
            [&] {
                return screen.cartUnits() == 0
                    && m_cashier.item(u"paymentCompleteButton"_s) == nullptr;
            },
            "a payment did not complete");
    }

    // A dollar in cash and the rest by card.
    void splitCashAndCard()
    {
        const qint64 total
            = shownMinor(m_cashier.item(u"paymentTotal"_s)->property("text").toString());
        m_cashier.click(u"splitSwitch"_s);
        m_cashier.typeInto(u"splitField_cash"_s, u"1"_s);
        m_cashier.typeInto(
            u"splitField_card"_s, QString::number(double(total - 100) / 100, 'f', 2));
        m_cashier.click(u"paymentCompleteButton"_s);
    }

    // The whole of the latest sale comes back, approved by a supervisor.
    void returnLastSale()
    {
        m_cashier.openSection(u"returns"_s);
        m_cashier.click(u"recentInvoice_0"_s);
        m_cashier.click(u"processReturnButton"_s);
        m_cashier.click(u"dialogConfirmButton"_s);
        m_cashier.waitForItem(u"supervisorPinPad"_s);
        approveAsSupervisor();
        auto &returns = m_cashier.controllerOf<ReturnsController>(u"returnsScreen"_s);
        m_cashier.waitFor(
            [&] { return !returns.busy() && !returns.canReturn(); }, "the return was not recorded");
        m_cashier.openSection(u"sale"_s);
    }

    // Once the pad has taken the PIN and gone: a second PIN typed into a closing pad loses keys.
    void approveAsSupervisor()
    {
        m_cashier.enterPin(kSupervisorPin);
        m_cashier.waitFor([this] { return m_cashier.item(u"supervisorPinPad"_s) == nullptr; },
            "the supervisor's PIN was not taken");
    }

    // The other sections, as a cashier looks in on them between customers.
    void tourSections()
    {
        for (const QString &section : {u"shift"_s, u"held"_s, u"sync"_s, u"settings"_s, u"sale"_s})
            m_cashier.openSection(section);
    }

    void printXReport()
    {
        m_cashier.openSection(u"shift"_s);
        m_cashier.click(u"xReportTile"_s);
        m_cashier.waitFor([this] { return m_cashier.item(u"xReportTile"_s)->isEnabled(); },
            "the X-Report did not end");
        m_cashier.openSection(u"sale"_s);
    }

    // The Z-Report closes the till; a count off by more than the threshold needs a supervisor.
    void closeShift()
    {
        m_cashier.openSection(u"shift"_s);
        m_cashier.click(u"zReportTile"_s);
        m_cashier.waitFor(
            [this] {
                if (m_cashier.item(u"dialogConfirmButton"_s))
                    m_cashier.click(u"dialogConfirmButton"_s);
                else if (m_cashier.item(u"supervisorPinPad"_s))
                    approveAsSupervisor();
                return !m_cashier.state().tillOpen();
            },
            "the shift did not close");
    }

    // At the register, once the last sale's work has settled: the receipt, the sync that
    // follows, the screens left behind, the heap they freed handed back.
    double idleMegabytes()
    {
        m_cashier.registerScreen();
        QTest::qWait(3000);
        return residentMegabytes();
    }

    Cashier m_cashier;
    QStringList m_codes;
    qsizetype m_nextCode = 0;
};

} // namespace

std::optional<DayMemory> simulateDay(QQuickWindow &window, Terminal &terminal)
{
    try {
        return Day(window, terminal).run();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "the day stopped: %s\n", e.what());
        return std::nullopt;
    }
}
