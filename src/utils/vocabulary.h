#pragma once

// The words the terminal stores and sends: outbox event types, the statuses of events, sales,
// fiscal numbers and till sessions, and the payment methods. The back office and every database
// already written read these exact spellings, so each is written here once. The table
// definitions (data/tables.h) repeat the defaults a new row takes: 'COMPLETED' for a sale,
// 'PENDING' for an event, 'OPEN' for a till session, 'CASH' for a sale's method.

#include <QString>

#include <functional>

namespace EventType {
inline constexpr QLatin1StringView saleCompleted{"SALE_COMPLETED"};
inline constexpr QLatin1StringView saleReturned{"SALE_RETURNED"};
inline constexpr QLatin1StringView drawerOpened{"CASH_DRAWER_OPENED"};
inline constexpr QLatin1StringView drawerClosed{"CASH_DRAWER_CLOSED"};
} // namespace EventType

// Where an outbox event stands with the back office.
namespace OutboxStatus {
inline constexpr QLatin1StringView pending{"PENDING"};
inline constexpr QLatin1StringView synced{"SYNCED"};
inline constexpr QLatin1StringView failed{"FAILED"};
} // namespace OutboxStatus

namespace SaleStatus {
inline constexpr QLatin1StringView completed{"COMPLETED"};
inline constexpr QLatin1StringView returned{"RETURNED"};
inline constexpr QLatin1StringView partiallyReturned{"PARTIALLY_RETURNED"};
} // namespace SaleStatus

// A sale's fiscal number: pending until the back office reports the sale fiscalised.
namespace FiscalStatus {
inline constexpr QLatin1StringView pending{"PENDING"};
inline constexpr QLatin1StringView fiscalized{"FISCALIZED"};
} // namespace FiscalStatus

// A till session, as its drawer_sessions row records it.
namespace DrawerStatus {
inline constexpr QLatin1StringView open{"OPEN"};
inline constexpr QLatin1StringView closed{"CLOSED"};
} // namespace DrawerStatus

// What an entry of the local audit trail records. The Activity page names each kind; another
// kind stored by a later version is shown by its word.
namespace AuditKind {
inline constexpr QLatin1StringView signIn{"SIGN_IN"};
inline constexpr QLatin1StringView signOut{"SIGN_OUT"};
inline constexpr QLatin1StringView pinLockout{"PIN_LOCKOUT"};
inline constexpr QLatin1StringView returnApproved{"RETURN_APPROVED"};
inline constexpr QLatin1StringView varianceApproved{"VARIANCE_APPROVED"};
inline constexpr QLatin1StringView receiptReprinted{"RECEIPT_REPRINTED"};
inline constexpr QLatin1StringView terminalReset{"TERMINAL_RESET"};
inline constexpr QLatin1StringView settingsChanged{"SETTINGS_CHANGED"};
inline constexpr QLatin1StringView drawerOpened{"DRAWER_OPENED"};
inline constexpr QLatin1StringView lowDiskSpace{"LOW_DISK_SPACE"};
inline constexpr QLatin1StringView databaseSetAside{"DATABASE_SET_ASIDE"};
} // namespace AuditKind

// Kept with its words rather than with the receipts: storage files payments under the words, the
// counter sums them and the payment dialog offers the methods, and all of them may include utils.
// Declaration order is the order the payment dialog offers them.
enum class PaymentMethod { cash, card, mobileMoney };

// The methods as sales and refunds store them; a stored payment may also name a method the
// terminal does not offer.
namespace PaymentWord {
inline constexpr QLatin1StringView cash{"CASH"};
inline constexpr QLatin1StringView card{"CARD"};
inline constexpr QLatin1StringView mobile{"MOBILE"};
} // namespace PaymentWord

// "Cash", "Card", "Mobile money": one name wherever the cashier reads it.
QString paymentMethodLabel(PaymentMethod method);
// "cash", "card", "mobile money": the names the completion notice uses.
QString paymentMethodName(PaymentMethod method);
// "CASH", "CARD", "MOBILE": the words a sale stores.
QString paymentMethodWord(PaymentMethod method);
// The label of a stored word ("MOBILE" reads "Mobile money"); a word the terminal does not
// offer stays as stored.
QString paymentWordLabel(const QString &word);

inline bool isCash(PaymentMethod method)
{
    return method == PaymentMethod::cash;
}
inline bool isCash(const QString &word)
{
    return word == PaymentWord::cash;
}

// The method a sale or a refund is filed under: cash whenever any line is cash, as the drawer is
// then expected to move; else the first line's. `methodOf` reads a line's method, as a
// PaymentMethod or as its word; `lines` must not be empty.
template <typename Lines, typename MethodOf>
auto primaryPaymentMethod(const Lines &lines, MethodOf methodOf)
{
    for (const auto &line : lines) {
        if (isCash(std::invoke(methodOf, line)))
            return std::invoke(methodOf, line);
    }
    return std::invoke(methodOf, lines.front());
}
