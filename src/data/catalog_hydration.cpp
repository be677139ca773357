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
    // adds about a fifth to the file (63 MB of 417 MB at 1,000,000 products). The journal holds
    // the old catalog's pages, which the new one then reuses: the larger of the two is what it
    // takes.
    const QFileInfo database(databasePath);
    const qint64 stored = std::max(replyBytes + replyBytes * 2 / 5, database.size());
    // The download is spooled to the system's temporary folder until it is stored.
    const bool downloadBeside
        = QStorageInfo(QDir::tempPath()) == QStorageInfo(database.absolutePath());
    return stored + (downloadBeside ? replyBytes : 0);
}

// The reply is read on the database thread: a large catalog must not stall the interface.
QCoro::Task<Json> PosRepository::hydrate(ReplyBytes reply)
{
    return m_database.transaction([reply = std::move(reply)](SQLite::Database &db) {
        const Section sections[] = {
            {"products", Tables::products, productFields},
            {"stock", Tables::inventoryStock, stockFields},
            {"employees", Tables::employees, employeeFields},
            {"currencies", Tables::currencies, currencyFields},
        };
        return replaceBootstrapSections(db, reply.view(), sections);
    });
}
