// A sale's stored payments, summed by method and into a till's ledger.

#include "domain/till_ledger.h"

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    Sale sale;
    sale.id = QStringLiteral("sale-1");
    // The ledger below has USD as its base, so the bool chooses between a sale in the base
    // currency and one in another.
    sale.currencyCode = input.ConsumeBool() ? QStringLiteral("USD") : QStringLiteral("ZWG");
    sale.totalMinor = input.ConsumeIntegral<qint64>();
    sale.paymentMethod = QString::fromStdString(input.ConsumeRandomLengthString(16));
    sale.paymentsJson = QString::fromStdString(input.ConsumeRemainingBytesAsString());
    amountsByMethodForSale(sale);
    // The same sale goes in twice, so the ledger meets a repeated id.
    buildTillLedger({.baseCurrency = QStringLiteral("USD"), .sales = {sale, sale}});
    return 0;
}
