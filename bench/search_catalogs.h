#pragma once

// The catalogs the search benchmarks type at: shop goods whose every short prefix matches
// early, and a hardware store whose generated products hold none of the rare letters its few
// dozen real items do. Each fills a database with the application's schema, its stock in
// kCatalogBranch.

#include <QString>
#include <SQLiteCpp/Database.h>

#include <vector>

extern const QString kCatalogBranch;

// What a cashier types into the search, one key at a time, and the codes scanned on Enter.
struct Typing {
    std::vector<QString> texts;
    std::vector<QString> scans;
};

// A catalog, its way of filling a database, and what is typed at it.
struct Catalog {
    const char *name;
    void (*fill)(SQLite::Database &, int productCount);
    Typing (*typing)(int productCount);
};

extern const Catalog kShopGoods;
extern const Catalog kHardware;
inline const Catalog *const kCatalogs[] = {&kShopGoods, &kHardware};
