// Fiscal numbers: asking the back office about recent sales, and the second receipt that
// carries the number once a sale is fiscalised.

#include "app_state.h"

#include "data/api_client.h"
#include "data/database.h"
#include "data/pos_repository.h"
#include "domain/register_catalog.h"
#include "domain/sale_receipts.h"
#include "services/pos_settings.h"
#include "services/receipt_branding.h"
#include "services/receipt_printer.h"
#include "utils/caught.h"
#include "utils/vocabulary.h"

QCoro::Task<> AppState::fetchFiscalStatus()
{
    const QStringList ids = co_await m_repository.recentSaleIdsAwaitingFiscal();
    if (ids.isEmpty())
        co_return;
    const QList<Json> reply = co_await m_api.fiscalStatus(ids);
    for (const Json &entry : reply) {
        const char *where = "fiscal status";
        const std::optional<QString> saleId = optionalText(entry, "saleId", where);
        if (!saleId)
            continue;
        co_await m_repository.updateSaleFiscal(
            {.fiscalNumber = optionalText(entry, "fiscalNumber", where),
                .qrUrl = optionalText(entry, "qrUrl", where),
                .saleId = *saleId,
                .status = optionalText(entry, "status", where)});
    }
}

QCoro::Task<> AppState::refreshFiscalStatus()
{
    // Best effort: whatever goes wrong, the next refresh asks again.
    if (m_fiscalizationEnabled)
        co_await failureOf(fetchFiscalStatus());
}

QCoro::Task<bool> AppState::reprintFiscalReceipt(QString saleId, QString header)
{
    const PosTerminalSettings settings = m_settingsStore.settings();
    // Only a printer that prints makes a reprint: a disabled one would claim paper nobody got.
    if (!m_fiscalizationEnabled || !printsReceipts(settings))
        co_return false;
    const std::optional<Sale> sale = co_await m_database.saleById(saleId);
    if (!sale || sale->fiscalStatus != FiscalStatus::fiscalized
        || sale->fiscalNumber.value_or(QString()).isEmpty())
        co_return false;

    const QList<SaleLine> lines = co_await m_database.linesForSale(saleId);
    QHash<QString, QString> descriptions;
    for (const Product &product : co_await m_database.productsOfSale(saleId))
        descriptions.insert(product.id, product.description);
    const QString baseCurrency = baseCurrencyOf(co_await m_database.allCurrencies());
    ReceiptData receipt{.saleId = saleId,
        .totalMinor = sale->totalMinor,
        .currencyCode = baseCurrency,
        .createdAt = sale->completedAt,
        .header = header,
        .logoBytes = co_await m_brandingStore.resolveLogoBytes(),
        .fiscalPending = false,
        .fiscalNumber = sale->fiscalNumber,
        .fiscalQrUrl = sale->fiscalQrUrl,
        .payments = salePaymentLines(storedPayments(*sale), sale->currencyCode, sale->exchangeRate),
        .scanCode = saleId};
    for (const SaleLine &line : lines) {
        // A product since removed from the catalog is named by its id.
        receipt.lines.append({.description = descriptions.value(line.productId, line.productId),
            .quantity = line.quantity,
            .unitPriceMinor = line.unitPriceMinor});
    }
    co_await ReceiptPrinterFactory::fromSettings(settings)->printReceipt(receipt);
    co_return true;
}
