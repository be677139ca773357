/*
 * Turns a held cart's lines into JSON text and back. Writing puts one object per line into an
 * array under "lines"; reading checks that same shape and throws at the first mismatch, so a cart
 * comes back whole or not at all. The key names are spelled out on both sides and must change
 * together, or carts already stored no longer load.
 */
#include "held_cart_payload.h"

#include "utils/json.h"

#include <string>

namespace {

// Amounts stay JSON numbers here: the payload never leaves the terminal.
Json heldLineJson(const CartLine &line)
{
    Json json{{"productId", toStd(line.productId)}, {"sku", toStd(line.sku)},
        {"description", toStd(line.description)}, {"quantity", line.quantity},
        {"unitPriceMinor", line.unitPriceMinor}, {"unitCostBaseMinor", line.unitCostBaseMinor}};
    // Left out when there is none, so the reader's optionalText finds no key and gives no serial
    // number.
    if (line.serialNumber)
        json["serialNumber"] = toStd(*line.serialNumber);
    return json;
}

} // namespace

QString heldPayloadText(const QList<CartLine> &lines)
{
    Json array = Json::array();
    for (const CartLine &line : lines)
        array.push_back(heldLineJson(line));
    return QString::fromStdString(Json{{"lines", std::move(array)}}.dump());
}

QList<CartLine> heldLinesFromPayload(const QString &payloadJson)
{
    const std::string where = "held cart";
    const Json document = parseJsonOrDiscarded(toStd(payloadJson));
    if (document.is_discarded())
        throw JsonShapeError(where + " is not JSON");
    const Json &array = requireArray(requireObject(document, where), "lines", where);
    QList<CartLine> lines;
    for (std::size_t i = 0; i < array.size(); ++i) {
        // Names the element in an error, such as "held cart.lines[2]" for the third line.
        const std::string at = where + ".lines[" + std::to_string(i) + "]";
        const Json &line = requireObject(array[i], at);
        lines.append(CartLine{.productId = requireText(line, "productId", at),
            .sku = requireText(line, "sku", at),
            .description = requireText(line, "description", at),
            .quantity = requireInteger(line, "quantity", at),
            .unitPriceMinor = requireInteger(line, "unitPriceMinor", at),
            .unitCostBaseMinor = requireInteger(line, "unitCostBaseMinor", at),
            .serialNumber = optionalText(line, "serialNumber", at)});
    }
    return lines;
}
