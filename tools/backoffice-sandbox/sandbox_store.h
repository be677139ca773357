#pragma once

// The sandbox's own state in one SQLite file: the demo tenant, enrolled terminals, issued tokens
// and every event the terminals have delivered. Handlers run on several threads, so every
// public call takes the one lock.

#include <SQLiteCpp/Database.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using Json = nlohmann::ordered_json;

struct TenantRecord {
    std::string id;
    std::string companyName;
    std::string taxNumber;
    std::string address;
    std::string phone;
    std::string logoDataUrl;
};

struct BranchRecord {
    std::string id;
    std::string name;
    std::string code;
    std::string address;
};

struct ProductRecord {
    std::string id;
    std::string sku;
    std::optional<std::string> manufacturerPartNumber;
    std::optional<std::string> hsCode;
    std::string description;
    std::int64_t priceMinor = 0;
    std::int64_t costBaseMinor = 0;
    bool requiresSerial = false;
};

struct StockRecord {
    std::string productId;
    std::string branchId;
    std::int64_t quantity = 0;
    std::int64_t reorderThreshold = 0;
};

struct EmployeeRecord {
    std::string id;
    std::string fullName;
    std::string role;
    std::string pinHash;
};

struct CurrencyRecord {
    std::string code;
    std::string name;
    bool isBase = false;
    std::string rateToBase;
    int minorUnitDigits = 2;
};

struct SeedData {
    TenantRecord tenant;
    std::vector<BranchRecord> branches; // the first one is where terminals enrol
    std::vector<ProductRecord> products;
    std::vector<StockRecord> stock;
    std::vector<EmployeeRecord> employees;
    std::vector<CurrencyRecord> currencies;
};

// The enrolled terminal a bearer token stands for.
struct TerminalIdentity {
    std::string terminalId;
    std::string branchId;
    std::string tenantId;
};

struct ApplyResult {
    std::string status; // "APPLIED", "DUPLICATE" or "REJECTED"
    std::string reason; // why, for a rejection
};

class SandboxStore
{
public:
    explicit SandboxStore(const std::string &file);

    bool isSeeded();
    void seed(const SeedData &data);
    // Codes already present keep their used/unused state.
    void addActivationCodes(const std::vector<std::string> &codes);

    // Enrols a new terminal with an unused code; the activation reply, or none.
    std::optional<Json> activate(const std::string &code);
    std::optional<TerminalIdentity> terminalForToken(const std::string &token);
    std::string issueManagerToken(const std::string &email);
    std::optional<std::string> managerForToken(const std::string &token);

    // The bootstrap reply's text: products, stock, employees and currencies as the terminal
    // downloads them, then the members of `extras`. Kept until the stock moves, so a large
    // catalog is written once, not on every download.
    std::shared_ptr<const std::string> bootstrapReply(const Json &extras);
    TenantRecord tenant();
    // The branch where terminals enrol and the manager works: the first one seeded.
    BranchRecord homeBranch();

    // Applies a checked event once; a client event id seen before answers "DUPLICATE".
    ApplyResult applyEvent(const Json &envelope);
    // One entry per id; sales not yet fiscalised get their number here when `fiscalize`.
    Json fiscalStatus(
        const std::vector<std::string> &saleIds, bool fiscalize, const std::string &verifyUrl);

    Json branchProducts(const std::string &branchId);
    Json staff();
    Json appliedCounts();
    Json appliedEvents();

private:
    TenantRecord readTenant();
    BranchRecord readHomeBranch();
    void applyEffects(const std::string &type, const Json &payload);

    std::mutex m_mutex;
    SQLite::Database m_db;
    std::shared_ptr<const std::string> m_bootstrap;
    Json m_bootstrapExtras;
};
