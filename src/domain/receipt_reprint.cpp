/*
 * Rebuilds a receipt from what the database holds of a sale and prints it as a marked copy.
 * storedSaleReceipt gathers the sale, its lines, product descriptions and currencies;
 * reprintSaleReceipt gives it the copy header, prints the result and then writes the audit entry.
 * reprintNeedsApproval is asked separately: reprintSaleReceipt does not call it, so a caller has
 * to ask first and pass the approver in.
 */
#include "receipt_reprint.h"

#include "data/audit_trail.h"
#include "data/database.h"
#include "domain/register_catalog.h"
#include "domain/sale_receipts.h"
#include "services/pos_settings.h"
#include "services/receipt_branding.h"
#include "services/receipt_printer.h"
#include "utils/vocabulary.h"

using namespace Qt::StringLiterals;

QCoro::Task<std::optional<ReceiptData>> storedSaleReceipt(
    AppState &state, QString saleId, QString header)
{
    AppDatabase &database = state.database();
    const std::optional<Sale> sale = co_await database.saleById(saleId);
    if (!sale)
        co_return std::nullopt;
    const QList<SaleLine> lines = co_await database.linesForSale(saleId);
    QHash<QString, QString> descriptions;
    for (const Product &product : co_await database.productsOfSale(saleId))
        descriptions.insert(product.id, product.description);
    // Lines and total are in the base currency, while the payments carry the sale's own currency
    // and rate, so both codes go into one receipt.
    const QString baseCurrency = baseCurrencyOf(co_await database.allCurrencies());
    ReceiptData receipt{.saleId = saleId,
        .totalMinor = sale->totalMinor,
        .currencyCode = baseCurrency,
        .createdAt = sale->completedAt,
        .header = header,
        .logoBytes = co_await state.brandingStore().resolveLogoBytes(),
        .fiscalPending = sale->fiscalStatus == FiscalStatus::pending,
        .fiscalNumber = sale->fiscalNumber,
        .fiscalQrUrl = sale->fiscalQrUrl,
        .payments = salePaymentLines(
            storedPayments(*sale), sale->currencyCode, sale->exchangeRate, sale->tenderedMinor),
        .scanCode = saleId};
    for (const SaleLine &line : lines) {
        // A product since removed from the catalog is named by its id.
        receipt.lines.append({.description = descriptions.value(line.productId, line.productId),
            .quantity = line.quantity,
            .unitPriceMinor = line.unitPriceMinor,
            .serialNumber = line.serialNumber});
    }
    // Appended after the real payments, so a copy shows first what was paid and then what came
    // back.
    if (const std::optional<ReceiptPayment> returned = returnedLine(*sale, lines, baseCurrency))
        receipt.payments.append(*returned);
    co_return receipt;
}

QString copyReceiptHeader(const QString &receiptHeader)
{
    return receiptHeader + u"\n*** COPY ***"_s;
}

QCoro::Task<bool> reprintNeedsApproval(AppState &state, QString saleId)
{
    const QList<Sale> latest = co_await state.database().recentSales(1);
    // With no sales stored the answer is true, so an empty terminal asks for approval whatever the
    // id.
    co_return latest.isEmpty() || latest.first().id != saleId;
}

QCoro::Task<ReprintResult> reprintSaleReceipt(
    AppState &state, QString saleId, std::optional<Employee> approver)
{
    // A copy of the settings, so the check and the printer below work from the same values across
    // the awaits.
    const PosTerminalSettings settings = state.settingsStore().settings();
    // Tested before the sale is read: with printing disabled, an unknown id also gives
    // printingDisabled rather than noSuchSale.
    if (settings.printerType == ReceiptPrinterType::disabled)
        co_return ReprintResult::printingDisabled;
    const std::optional<ReceiptData> receipt
        = co_await storedSaleReceipt(state, saleId, copyReceiptHeader(state.receiptHeader()));
    if (!receipt)
        co_return ReprintResult::noSuchSale;
    co_await ReceiptPrinterFactory::createDelegatePrinter(settings)->printReceipt(*receipt);
    co_await state.auditTrail().append(AuditKind::receiptReprinted, state.operatorName(),
        approver ? std::optional(approver->fullName) : std::nullopt,
        u"Copy of sale %1"_s.arg(saleId.left(8)));
    co_return ReprintResult::printed;
}
