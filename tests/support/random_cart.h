#pragma once

// Random carts for the processes that sell on their own while a test kills them.

#include "data/pos_repository.h"

#include <QList>
#include <QRandomGenerator>

// A whole number from `lowest` to `highest`, both included.
inline qint64 pick(qint64 lowest, qint64 highest)
{
    return QRandomGenerator::global()->bounded(lowest, highest + 1);
}

struct RandomCart {
    QList<CartLine> lines;
    qint64 totalMinor = 0;
};

// One to three lines of one to three units each, from a catalog that is not empty.
inline RandomCart randomCart(const QList<Product> &catalog)
{
    RandomCart cart;
    for (qint64 n = pick(1, 3); n > 0; --n) {
        const Product &p = catalog.at(pick(0, catalog.size() - 1));
        const CartLine line{.productId = p.id,
            .sku = p.sku,
            .description = p.description,
            .quantity = pick(1, 3),
            .unitPriceMinor = p.priceMinor,
            .unitCostBaseMinor = p.costBaseMinor};
        cart.totalMinor += line.quantity * line.unitPriceMinor;
        cart.lines.append(line);
    }
    return cart;
}
