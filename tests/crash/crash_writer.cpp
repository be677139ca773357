// Works the repository forever on one database file, so that a test can kill it at any moment
// and check what the file holds afterwards: seeds a catalog when the file has none, then opens
// the till, sells, sometimes takes units back, closes the till, and starts over.

#include "crash_seed.h"
#include "data/database.h"
#include "data/pos_repository.h"
#include "database_reads.h"
#include "random_cart.h"
#include "utils/json.h"
#include "utils/state_error.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <deque>

namespace {

const QString kBranch = QString::fromUtf8(crashseed::branchId);
const QString kTerminal = QString::fromUtf8(crashseed::terminalId);
const QString kCashier = QString::fromUtf8(crashseed::cashierId);
const QString kSupervisor = QString::fromUtf8(crashseed::supervisorId);

// The test waits for these lines; each is flushed at once, as the process can die any time.
void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

Json bootstrapReply()
{
    Json products = Json::array();
    Json stock = Json::array();
    for (const crashseed::SeedProduct &p : crashseed::products) {
        products.push_back(
            {{"id", p.id}, {"sku", p.id}, {"manufacturerPartNumber", nullptr}, {"hsCode", nullptr},
                {"description", p.id}, {"priceMinor", std::to_string(p.priceMinor)},
                {"costBaseMinor", std::to_string(p.priceMinor / 2)}, {"requiresSerial", false}});
        stock.push_back({{"productId", p.id}, {"branchId", crashseed::branchId},
            {"quantity", p.stock}, {"reorderThreshold", 5}});
    }
    // Nobody signs in here, so the PIN hashes are placeholders.
    const Json employees = Json::array({
        {{"id", crashseed::cashierId}, {"fullName", "Cashier"}, {"role", "CASHIER"},
            {"pinHash", "unused"}},
        {{"id", crashseed::supervisorId}, {"fullName", "Supervisor"}, {"role", "SUPERVISOR"},
            {"pinHash", "unused"}},
    });
    const Json currencies = Json::array({{{"code", "USD"}, {"name", "US Dollar"}, {"isBase", true},
        {"rateToBase", "1000000"}, {"minorUnitDigits", 2}}});
    return {{"products", products}, {"stock", stock}, {"employees", employees},
        {"currencies", currencies}};
}

class Writer
{
public:
    Writer(AppDatabase *database, PosRepository *repository)
        : m_database(database)
        , m_repository(repository)
    {
    }

    QCoro::Task<> seedIfEmpty()
    {
        const qint64 products = co_await m_database->run([](SQLite::Database &db) -> qint64 {
            return db.execAndGet("SELECT COUNT(*) FROM products").getInt64();
        });
        if (products == 0)
            co_await m_repository->hydrate(QByteArray::fromStdString(bootstrapReply().dump()));
        const QList<Product> catalog = co_await allProducts(*m_database);
        for (const Product &p : catalog)
            m_catalog.insert(p.id, p);
    }

    QCoro::Task<> shift()
    {
        const QString sessionId = co_await openTill();
        const qint64 sales = pick(1, 4);
        for (qint64 i = 0; i < sales; ++i) {
            co_await sell(sessionId);
            if (pick(0, 2) == 0)
                co_await returnSome();
        }
        co_await m_repository->closeDrawerSession({.branchId = kBranch,
            .cashierId = kCashier,
            .closingMinor = 5000,
            .expectedCashMinor = 5000,
            .sessionId = sessionId,
            .terminalId = kTerminal,
            .varianceMinor = 0});
        say("closed");
    }

private:
    // A till left open by a killed run is carried on, as a cashier would after a power cut.
    QCoro::Task<QString> openTill()
    {
        const std::optional<DrawerSession> open
            = co_await m_repository->activeDrawerSession(kTerminal);
        if (open)
            co_return open->id;
        const QString id = co_await m_repository->openDrawerSession({.branchId = kBranch,
            .cashierId = kCashier,
            .openingMinor = 5000,
            .terminalId = kTerminal});
        say("opened");
        co_return id;
    }

    QCoro::Task<> sell(QString sessionId)
    {
        const RandomCart cart = randomCart(m_catalog.values());
        const qint64 total = cart.totalMinor;
        QList<SalePaymentInput> payments;
        switch (pick(0, 2)) {
        case 0:
            payments = {{.method = QStringLiteral("CASH"), .amountMinor = total}};
            break;
        case 1:
            payments = {{.method = QStringLiteral("CARD"), .amountMinor = total}};
            break;
        default:
            payments = {{.method = QStringLiteral("CARD"), .amountMinor = total / 2},
                {.method = QStringLiteral("CASH"), .amountMinor = total - total / 2}};
        }
        say("selling");
        const QString saleId = co_await m_repository->recordSale({.branchId = kBranch,
            .terminalId = kTerminal,
            .cashierId = kCashier,
            .currencyCode = QStringLiteral("USD"),
            .exchangeRate = QStringLiteral("1000000"),
            .drawerSessionId = sessionId,
            .lines = cart.lines,
            .payments = payments});
        m_recentSales.push_back(saleId);
        if (m_recentSales.size() > 5)
            m_recentSales.pop_front();
        say("sold");
    }

    // Returns random units of a recent sale. The quantities are not checked here, so some
    // returns ask for more than is left and are refused, as a hurried clerk's would be.
    QCoro::Task<> returnSome()
    {
        if (m_recentSales.empty())
            co_return;
        const QString saleId = m_recentSales[pick(0, qint64(m_recentSales.size()) - 1)];
        const std::optional<Sale> sale = co_await m_database->saleById(saleId);
        if (!sale)
            co_return;
        const QList<SaleLine> saleLines = co_await m_database->linesForSale(saleId);
        QList<ReturnLineInput> lines;
        for (const SaleLine &line : saleLines) {
            if (pick(0, 1) == 0)
                lines.append({.saleLine = line, .quantity = pick(1, line.quantity)});
        }
        try {
            co_await m_repository->recordReturn({.approverId = kSupervisor,
                .productsById = m_catalog,
                .lines = lines,
                .sale = *sale});
            say("returned");
        } catch (const StateError &) {
            say("refused");
        }
    }

    AppDatabase *m_database;
    PosRepository *m_repository;
    QHash<QString, Product> m_catalog;
    std::deque<QString> m_recentSales;
};

// Runs until killed; any failure ends the process with its text, for the test to show.
QCoro::Task<> writeForever(AppDatabase *database, PosRepository *repository)
{
    try {
        Writer writer(database, repository);
        co_await writer.seedIfEmpty();
        say("started");
        for (;;)
            co_await writer.shift();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "crash_writer: %s\n", e.what());
    }
    QCoreApplication::exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: crash_writer DATABASE_FILE\n");
        return 2;
    }
    AppDatabase database(QString::fromLocal8Bit(argv[1]));
    PosRepository repository(database);
    QTimer::singleShot(0, &app, [&] { writeForever(&database, &repository); });
    return app.exec();
}
