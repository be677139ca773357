#include "data/bootstrap_reader.h"
#include "data/database.h"
#include "pos_repository.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <string_view>

namespace {

constexpr Field productFields[] = {
    {"id", "id", Sent::text},
    {"sku", "sku", Sent::text},
    {"manufacturer_part_number", "manufacturerPartNumber", Sent::optionalText},
    {"hs_code", "hsCode", Sent::optionalText},
    {"description", "description", Sent::text},
    {"price_minor", "priceMinor", Sent::amountText},
    {"cost_base_minor", "costBaseMinor", Sent::amountText},
    {"requires_serial", "requiresSerial", Sent::flag},
};
constexpr Field stockFields[] = {
    {"product_id", "productId", Sent::text},
    {"branch_id", "branchId", Sent::text},
    {"quantity", "quantity", Sent::count},
    {"reorder_threshold", "reorderThreshold", Sent::integer},
};
constexpr Field employeeFields[] = {
    {"id", "id", Sent::text},
    {"full_name", "fullName", Sent::text},
    {"role", "role", Sent::text},
    {"pin_hash", "pinHash", Sent::text},
};
constexpr Field currencyFields[] = {
    {"code", "code", Sent::text},
    {"name", "name", Sent::text},
    {"is_base", "isBase", Sent::flag},
    {"rate_to_base", "rateToBase", Sent::text},
    {"minor_unit_digits", "minorUnitDigits", Sent::integer},
};

} // namespace

qint64 hydrationSpaceNeeded(qint64 replyBytes, const QString &databasePath)
{
    // Measured on the sandbox's catalogs of 2,000 to 100,000 products, the stored catalog with
    // its trigram index took 1.06 to 1.1 times the reply's bytes; the index of character pairs
    // adds about a fifth to the file (63 MB of 417 MB at 1,000,000 products). The new catalog
    // is written to the log first, then copied into the file over the old catalog's pages: the
    // file grows by what those cannot hold, while the log still takes its full size.
    const QFileInfo database(databasePath);
    const qint64 catalog = replyBytes + replyBytes * 2 / 5;
    const qint64 stored = catalog + std::max<qint64>(0, catalog - database.size());
    // The download is spooled to the system's temporary folder until it is stored.
    const bool downloadBeside
        = QStorageInfo(QDir::tempPath()) == QStorageInfo(database.absolutePath());
    return stored + (downloadBeside ? replyBytes : 0);
}

// The reply is read on the database thread: a large catalog must not stall the interface.
QCoro::Task<Json> PosRepository::hydrate(ReplyBytes reply)
{
    // The log then holds only the catalog's own pages, so a catalog the disk refuses gives back
    // all the room it took.
    co_await m_database.run(emptyLog);
    co_return co_await m_database.transaction([reply = std::move(reply)](SQLite::Database &db) {
        const Section sections[] = {
            {"products", Tables::products, productFields},
            {"stock", Tables::inventoryStock, stockFields},
            {"employees", Tables::employees, employeeFields},
            {"currencies", Tables::currencies, currencyFields},
        };
        return replaceBootstrapSections(db, reply.view(), sections);
    });
}
