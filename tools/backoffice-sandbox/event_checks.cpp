/*
 * Validates one event sent by a terminal and returns the first problem as a sentence, or nothing
 * if the event is acceptable. eventProblem checks the common envelope, then passes the payload to
 * the check for its type. Those checks are built from small readers that fetch a field, test its
 * form and throw a Problem naming its full path. The order of the calls therefore decides which
 * problem is reported when there are several. Sales and returns also have their lines added up and
 * compared with the stated total.
 */
#include "event_checks.h"

#include <limits>
#include <regex>
#include <set>

namespace {

using Json = nlohmann::ordered_json;

// Thrown by the checks below and caught at the top: the first problem wins.
struct Problem {
    std::string text;
};

// The place is a prefix that already ends in a dot, so "payload." and "saleId" give
// "payload.saleId is missing". A null counts as missing, and find() on a value that is not an
// object finds nothing, so that ends in the same message. The returned reference points into the
// given object and lives as long as it does.
const Json &member(const Json &object, const std::string &where, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        throw Problem{where + key + " is missing"};
    return *found;
}

// An empty string is accepted; only the type is tested.
const std::string &text(const Json &object, const std::string &where, const char *key)
{
    const Json &value = member(object, where, key);
    if (!value.is_string())
        throw Problem{where + key + " must be a string"};
    return value.get_ref<const std::string &>();
}

// The field may be left out, but once the key is there it must hold a string: an explicit null is
// reported as missing.
void optionalText(const Json &object, const std::string &where, const char *key)
{
    if (object.contains(key))
        text(object, where, key);
}

// Money travels as the decimal text of an integer count of minor units; only a till's variance
// may be negative.
std::int64_t decimal(
    const Json &object, const std::string &where, const char *key, bool mayBeNegative = false)
{
    const std::string &value = text(object, where, key);
    // Eighteen digits always fit in 64 bits, whose limit has nineteen, so std::stoll below cannot
    // go out of range. Signs, spaces and decimal points fail the match.
    static const std::regex digits("[0-9]{1,18}");
    static const std::regex signedDigits("-?[0-9]{1,18}");
    if (!std::regex_match(value, mayBeNegative ? signedDigits : digits))
        throw Problem{where + key + " must be a " + (mayBeNegative ? "" : "non-negative ")
            + "integer written as text"};
    return std::stoll(value);
}

std::int64_t quantity(const Json &object, const std::string &where, const char *key)
{
    const Json &value = member(object, where, key);
    // The type is tested first, because get() on a string would throw the library's own exception,
    // which is not a Problem. A value such as 2.0 is not an integer here. An unsigned number too
    // large for the signed type turns negative in the conversion and fails the second test.
    if (!value.is_number_integer() || value.get<std::int64_t>() < 1)
        throw Problem{where + key + " must be a positive integer number"};
    return value.get<std::int64_t>();
}

void instant(const Json &object, const std::string &where, const char *key)
{
    // Fractions of a second are optional, but the Z is not: 2025-01-31T08:15:00.250Z matches,
    // while the same time with +02:00 does not.
    static const std::regex iso(
        "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]+)?Z");
    if (!std::regex_match(text(object, where, key), iso))
        throw Problem{where + key + " must be an ISO 8601 UTC time"};
}

void paymentMethod(const Json &object, const std::string &where, const char *key)
{
    // The comparison is exact, so lower-case names are refused.
    static const std::set<std::string> methods{"CASH", "CARD", "MOBILE"};
    if (!methods.contains(text(object, where, key)))
        throw Problem{where + key + " must be one of CASH, CARD, MOBILE"};
}

// Calls check(element, "key[i].") for every element of a non-empty array of objects.
template <typename Check>
void eachObject(const Json &object, const std::string &where, const char *key, Check check)
{
    const Json &array = member(object, where, key);
    // The empty array is refused here, so a sale without lines or payments never reaches the
    // callbacks.
    if (!array.is_array() || array.empty())
        throw Problem{where + key + " must be a non-empty array"};
    for (std::size_t i = 0; i < array.size(); ++i) {
        const std::string place = where + key + "[" + std::to_string(i) + "].";
        // Checked before the callback runs, so the callbacks can rely on an object. The message
        // drops the final dot of the place: "payload.lines[0] must be an object".
        if (!array[i].is_object())
            throw Problem{place.substr(0, place.size() - 1) + " must be an object"};
        check(array[i], place);
    }
}

// Lines of a sale or a return; the sum of price times quantity.
std::int64_t checkLines(const Json &payload)
{
    std::int64_t total = 0;
    eachObject(payload, "payload.", "lines", [&](const Json &line, const std::string &where) {
        text(line, where, "productId");
        text(line, where, "sku");
        text(line, where, "description");
        const std::int64_t units = quantity(line, where, "quantity");
        const std::int64_t price = decimal(line, where, "unitPriceMinor");
        // Tests for overflow before multiplying, by dividing the room that is left. With 10 units
        // of room and a price of 4, the quotient is 2: two pieces add 8 and fit, three would add
        // 12 and are refused. The test for a positive price also prevents a division by zero, and
        // a free line adds nothing.
        if (price > 0 && units > (std::numeric_limits<std::int64_t>::max() - total) / price)
            throw Problem{"payload.lines add up to more than a 64-bit amount"};
        total += units * price;
        // Called for its check alone; the cost does not enter the total.
        decimal(line, where, "unitCostBaseMinor");
        optionalText(line, where, "serialNumber");
    });
    return total;
}

// The key differs between sales and returns, the shape of the entries does not. The amounts are
// checked for form and are not added up against the total.
void checkPayments(const Json &payload, const char *key)
{
    eachObject(payload, "payload.", key, [](const Json &payment, const std::string &where) {
        paymentMethod(payment, where, "method");
        text(payment, where, "currencyCode");
        decimal(payment, where, "amountMinor");
        decimal(payment, where, "amountBaseMinor");
        text(payment, where, "exchangeRate");
    });
}

void checkSaleCompleted(const Json &p)
{
    const std::string where = "payload.";
    for (const char *key : {"saleId", "cashierId", "currencyCode"})
        text(p, where, key);
    const std::int64_t total = decimal(p, where, "totalMinor");
    decimal(p, where, "taxMinor");
    optionalText(p, where, "drawerSessionId");
    // Two pieces at 350 and one at 120 need a totalMinor of "820". Both sides are in minor units,
    // so the comparison is exact.
    if (checkLines(p) != total)
        throw Problem{"payload.totalMinor is not the sum of the lines"};
    checkPayments(p, "payments");
    instant(p, where, "completedAt");
}

void checkSaleReturned(const Json &p)
{
    const std::string where = "payload.";
    for (const char *key :
        {"returnId", "originalSaleId", "cashierId", "approverId", "currencyCode"})
        text(p, where, key);
    const std::int64_t total = decimal(p, where, "totalMinor");
    paymentMethod(p, where, "refundMethod");
    // The flag may be absent or true; false and null are both refused. contains() has to come
    // first, because operator[] on a const object requires the key to exist.
    if (p.contains("isPartial") && p["isPartial"] != true)
        throw Problem{"payload.isPartial must be true when present"};
    checkPayments(p, "refundPayments");
    if (checkLines(p) != total)
        throw Problem{"payload.totalMinor is not the sum of the lines"};
    instant(p, where, "returnedAt");
}

void checkDrawerOpened(const Json &p)
{
    text(p, "payload.", "sessionId");
    text(p, "payload.", "cashierId");
    decimal(p, "payload.", "openingMinor");
}

void checkDrawerClosed(const Json &p)
{
    text(p, "payload.", "sessionId");
    text(p, "payload.", "cashierId");
    for (const char *key : {"closingMinor", "expectedCashMinor", "countedCashMinor"})
        decimal(p, "payload.", key);
    // The one amount allowed a minus sign, so a till that is 50 short can send "-50".
    decimal(p, "payload.", "varianceMinor", true);
}

} // namespace

std::optional<std::string> eventProblem(const Json &envelope)
{
    try {
        // These references point into the envelope, so they stay valid while the payload is
        // compared with them.
        const std::string &type = text(envelope, "", "type");
        instant(envelope, "", "occurredAt");
        const std::string &terminalId = text(envelope, "", "terminalId");
        const std::string &branchId = text(envelope, "", "branchId");
        const Json &payload = member(envelope, "", "payload");
        if (!payload.is_object())
            throw Problem{"payload must be an object"};
        // text() also requires both payload fields to be strings, so a missing one is reported by
        // name rather than as a mismatch.
        if (text(payload, "payload.", "terminalId") != terminalId
            || text(payload, "payload.", "branchId") != branchId)
            throw Problem{"payload terminalId and branchId must match the envelope"};

        // The type is looked up last, so an unknown type is reported only for an event whose
        // envelope is otherwise in order.
        if (type == "SALE_COMPLETED")
            checkSaleCompleted(payload);
        else if (type == "SALE_RETURNED")
            checkSaleReturned(payload);
        else if (type == "CASH_DRAWER_OPENED")
            checkDrawerOpened(payload);
        else if (type == "CASH_DRAWER_CLOSED")
            checkDrawerClosed(payload);
        else
            throw Problem{"unknown event type " + type};
    } catch (const Problem &problem) {
        // Catches nothing but Problem; any other exception passes on to the caller.
        return problem.text;
    }
    return std::nullopt;
}
