// Fiscal numbers: asking the back office about recent sales, and the second receipt that
// carries the number once a sale is fiscalised.

#include "app_state.h"

#include "data/api_client.h"
#include "data/database.h"
#include "data/pos_repository.h"
#include "domain/receipt_reprint.h"
#include "services/pos_settings.h"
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
        if (std::optional<UpdateSaleFiscalInput> update = fiscalUpdateFromStatus(entry))
            co_await m_repository.updateSaleFiscal(std::move(*update));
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

    const std::optional<ReceiptData> receipt = co_await storedSaleReceipt(*this, saleId, header);
    if (!receipt)
        co_return false;
    co_await ReceiptPrinterFactory::fromSettings(settings)->printReceipt(*receipt);
    co_return true;
}
