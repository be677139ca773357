/*
 * Builds in memory the complete starting data of a sandbox: tenant, branches, catalog with stock
 * levels, employees and currencies. A fixed table supplies the first products and numbered filler
 * items follow when the options ask for more. Branch and product ids are plain strings that link
 * the stock rows to their branch and product, so they must match exactly. The PINs from the
 * options are hashed in parallel, and the result is returned once all the hashes are ready.
 */
#include "demo_data.h"

#include <botan/auto_rng.h>
#include <botan/bcrypt.h>

#include <cstdio>
#include <future>

namespace {

const char *const kTenantId = "tnt_mukuvisi";
// Both branch ids appear in the branch list and again in the stock rows, so the shared constants
// keep the two in step.
const char *const kMainBranch = "br_harare_cbd";
const char *const kSecondBranch = "br_bulawayo";

struct DemoItem {
    const char *sku;
    const char *description;
    std::int64_t priceMinor;
    std::int64_t costMinor;
    const char *hsCode; // nullptr = none
    const char *partNumber; // nullptr = none
    bool requiresSerial;
    std::int64_t stock; // in the main branch
    // The same threshold is written to the second branch when the item is stocked there.
    std::int64_t reorderAt;
    std::int64_t otherStock; // in the second branch; -1 = not stocked there
};

// Prices in US cents. A few items are out of stock or low, and two need a serial number.
const DemoItem kDemoItems[] = {
    {"GRO-1001", "White sugar 2kg", 350, 280, "1701.99", nullptr, false, 120, 20, 40},
    {"GRO-1002", "Roller meal 10kg", 790, 640, "1102.20", nullptr, false, 80, 15, 30},
    {"GRO-1003", "Cooking oil 2L", 520, 430, "1512.19", nullptr, false, 60, 12, 25},
    {"GRO-1004", "Long grain rice 2kg", 310, 240, "1006.30", nullptr, false, 75, 15, -1},
    {"GRO-1005", "Cake flour 2kg", 260, 200, "1101.00", nullptr, false, 50, 10, -1},
    {"GRO-1006", "Spaghetti 500g", 130, 90, "1902.19", nullptr, false, 90, 20, -1},
    {"GRO-1007", "Baked beans 410g", 125, 90, "2005.51", nullptr, false, 140, 30, 60},
    {"GRO-1008", "Peanut butter 400g", 275, 210, "2008.11", nullptr, false, 45, 10, -1},
    {"GRO-1009", "Table salt 1kg", 80, 55, "2501.00", nullptr, false, 100, 20, -1},
    {"GRO-1010", "Tomato sauce 700ml", 200, 145, "2103.20", nullptr, false, 35, 10, -1},
    {"GRO-1011", "Tea bags 100s", 295, 220, "0902.30", nullptr, false, 40, 10, -1},
    {"GRO-1012", "Instant coffee 200g", 650, 500, "2101.11", nullptr, false, 18, 5, -1},
    {"GRO-1013", "Biscuits assorted 200g", 110, 75, "1905.31", nullptr, false, 150, 30, -1},
    {"GRO-1014", "Potato crisps 125g", 140, 95, "2005.20", nullptr, false, 80, 20, -1},
    {"BAK-2001", "White bread loaf 700g", 120, 95, nullptr, nullptr, false, 40, 15, -1},
    {"DAI-2002", "Fresh milk 2L", 260, 200, "0401.20", nullptr, false, 30, 10, -1},
    {"DAI-2003", "Eggs tray of 30", 550, 430, "0407.21", nullptr, false, 25, 5, -1},
    {"DAI-2004", "Margarine 500g", 230, 175, "1517.10", nullptr, false, 3, 5, -1},
    {"FRZ-2005", "Chicken pieces 2kg", 900, 720, "0207.14", nullptr, false, 20, 5, -1},
    {"FRZ-2006", "Beef mince 1kg", 700, 560, "0201.30", nullptr, false, 0, 5, -1},
    {"BEV-3001", "Still water 500ml", 50, 30, "2201.10", nullptr, false, 240, 48, 120},
    {"BEV-3002", "Cola soft drink 2L", 190, 140, "2202.10", nullptr, false, 96, 24, -1},
    {"BEV-3003", "Orange juice 1L", 240, 180, "2009.12", nullptr, false, 36, 12, -1},
    {"HOU-4001", "Washing powder 2kg", 560, 430, "3402.50", nullptr, false, 30, 8, -1},
    {"HOU-4002", "Laundry bar soap 1kg", 180, 130, "3401.19", nullptr, false, 60, 12, -1},
    {"HOU-4003", "Dishwashing liquid 750ml", 210, 150, "3402.20", nullptr, false, 40, 10, -1},
    {"HOU-4004", "Toilet paper 9-pack", 450, 340, "4818.10", nullptr, false, 24, 6, -1},
    {"HOU-4005", "Matches 10-pack", 60, 40, "3605.00", nullptr, false, 200, 40, -1},
    {"HOU-4006", "Household candles 6-pack", 150, 100, "3406.00", nullptr, false, 80, 20, 20},
    {"PER-5001", "Bath soap 150g", 95, 65, "3401.11", nullptr, false, 120, 24, -1},
    {"PER-5002", "Toothpaste 100ml", 175, 120, "3306.10", nullptr, false, 48, 12, -1},
    {"PER-5003", "Petroleum jelly 250ml", 220, 160, "2712.10", nullptr, false, 36, 8, -1},
    {"HWR-6001", "AA batteries 4-pack", 300, 210, "8506.10", nullptr, false, 50, 10, -1},
    {"HWR-6002", "LED bulb 9W B22", 225, 150, "8539.52", nullptr, false, 60, 12, -1},
    {"ELE-7001", "Solar lantern with USB port", 1500, 1050, "8513.10", "SL-300U", true, 12, 3, 4},
    {"ELE-7002", "Dual-SIM feature phone", 2500, 1800, "8517.13", "FP-220DS", true, 8, 2, -1},
};

// Hashed on threads of their own: bcrypt dominates the start-up time of a fresh sandbox.
std::future<std::string> pinHash(std::string pin)
{
    // The task owns its copy of the PIN, so nothing refers to the caller's string once pinHash has
    // returned. std::launch::async forces a real thread; the default policy could put the work off
    // until get().
    return std::async(std::launch::async, [pin = std::move(pin)] {
        // Each task has its own generator, so the threads share no state.
        Botan::AutoSeeded_RNG rng;
        // The work factor is an exponent: 10 means 2^10 = 1024 rounds, and each step up doubles
        // the time.
        return Botan::generate_bcrypt(pin, rng, 10, 'b');
    });
}

// Load-test catalogs: the demo items first, then numbered filler items.
void addProducts(SeedData &data, const SandboxOptions &options)
{
    const std::size_t demoCount = std::size(kDemoItems);
    // A requested count replaces the table's size in both directions: unset gives the 36 demo
    // items, 10 gives just the first ten, and 1000 adds 964 fillers.
    const std::size_t count = options.productCount ? std::size_t(*options.productCount) : demoCount;
    char text[64];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, "prd_%06zu", i + 1);
        // Copied out at once, because the same buffer is overwritten below for the SKU and the
        // description.
        const std::string id = text;
        if (i < demoCount) {
            const DemoItem &item = kDemoItems[i];
            // A std::string must not be built from a null pointer, so an absent code becomes an
            // empty optional.
            auto optional = [](const char *value) {
                return value ? std::optional<std::string>(value) : std::nullopt;
            };
            data.products.push_back({id, item.sku, optional(item.partNumber), optional(item.hsCode),
                item.description, item.priceMinor, item.costMinor, item.requiresSerial});
            data.stock.push_back({id, kMainBranch, item.stock, item.reorderAt});
            // Zero still creates a row, meaning stocked but sold out; a negative number leaves the
            // item out of the second branch altogether.
            if (item.otherStock >= 0)
                data.stock.push_back({id, kSecondBranch, item.otherStock, item.reorderAt});
        } else {
            // Prices run from 100 to 2500 in steps of 25 and repeat every 97 items. For i = 36,
            // the first filler after the full table, the item is GEN-000037 with a price of 100 +
            // 36 * 25 = 1000, a cost of 750 and a stock of 36.
            const std::int64_t price = 100 + std::int64_t(i % 97) * 25;
            std::snprintf(text, sizeof text, "GEN-%06zu", i + 1);
            const std::string sku = text;
            std::snprintf(text, sizeof text, "General item %06zu", i + 1);
            data.products.push_back(
                {id, sku, std::nullopt, std::nullopt, text, price, price * 3 / 4, false});
            // Stock cycles from 0 to 49, so large catalogs also contain items that are sold out or
            // below the threshold of 5. Fillers exist in the main branch alone.
            data.stock.push_back({id, kMainBranch, std::int64_t(i % 50), 5});
        }
    }
}

} // namespace

// Takes the PINs and the product count from the options; everything else is fixed, so ids and
// names are the same in each sandbox. The hashes differ from run to run because bcrypt salts them.
// In the currency rows, 13500000 means 13.5 units to the dollar.
SeedData demoTenant(const SandboxOptions &options)
{
    SeedData data;
    data.tenant = {kTenantId, "Mukuvisi General Dealers", "10045678",
        "14 Julius Nyerere Way, Harare", "+263 242 700 123", kDemoLogoDataUrl};
    data.branches = {
        {kMainBranch, "Mukuvisi Harare CBD", "HRE-01", "14 Julius Nyerere Way, Harare"},
        {kSecondBranch, "Mukuvisi Bulawayo", "BYO-01", "88 Fife Street, Bulawayo"},
    };
    addProducts(data, options);

    // All four tasks start before the first get(), so the wait is about that of the slowest one.
    // Calling get() on each as it was created would run them one after another. An exception
    // thrown while hashing comes out of get().
    auto cashier = pinHash(options.cashierPin);
    auto secondCashier = pinHash(options.secondCashierPin);
    auto supervisor = pinHash(options.supervisorPin);
    auto manager = pinHash(options.managerPin);
    data.employees = {
        {"emp_0001", "Tendai Moyo", "CASHIER", cashier.get()},
        {"emp_0002", "Rudo Chikore", "CASHIER", secondCashier.get()},
        {"emp_0003", "Farai Ncube", "SUPERVISOR", supervisor.get()},
        {"emp_0004", kManagerFullName, "MANAGER", manager.get()},
    };
    // A rate says how many units of the currency one US dollar buys, times 1,000,000.
    data.currencies = {
        {"USD", "US Dollar", true, "1000000", 2},
        {"ZWG", "Zimbabwe Gold", false, "13500000", 2},
    };
    return data;
}
