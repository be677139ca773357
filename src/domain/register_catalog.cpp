/*
 * Keeps currencies and a hash of products by id in memory and answers lookups from them without
 * touching the database. Products enter through remember, which replace also uses after dropping
 * the ids it was given.
 */
#include "register_catalog.h"

RegisterCatalog::RegisterCatalog(QList<Currency> currencies)
    : m_currencies(std::move(currencies))
{
}

const RegisterProduct *RegisterCatalog::product(const QString &productId) const
{
    const auto found = m_products.constFind(productId);
    // The pointer leads into the hash itself, so use it before the next remember or replace, which
    // may move or remove the entry.
    return found == m_products.cend() ? nullptr : &*found;
}

qint64 RegisterCatalog::stockOf(const QString &productId) const
{
    const RegisterProduct *found = product(productId);
    return found ? found->stock : 0;
}

void RegisterCatalog::remember(const RegisterProduct &product)
{
    m_products.insert(product.id, product);
}

void RegisterCatalog::replace(const QStringList &productIds, const QList<RegisterProduct> &read)
{
    for (const QString &id : productIds)
        m_products.remove(id);
    for (const RegisterProduct &product : read)
        remember(product);
}

QString baseCurrencyOf(const QList<Currency> &currencies)
{
    for (const Currency &c : currencies) {
        if (c.isBase)
            return c.code;
    }
    return QStringLiteral("USD");
}

QString RegisterCatalog::baseCurrency() const
{
    return baseCurrencyOf(m_currencies);
}

std::optional<Currency> RegisterCatalog::altCurrency() const
{
    std::optional<Currency> firstOther;
    // With USD as base followed by ZAR and ZIG, firstOther holds ZAR, but ZIG is returned once the
    // loop reaches it.
    for (const Currency &c : m_currencies) {
        if (c.isBase)
            continue;
        if (c.code == u"ZWL" || c.code == u"ZIG")
            return c;
        if (!firstOther)
            firstOther = c;
    }
    return firstOther;
}
