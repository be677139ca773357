/*
 * Checks which back-office addresses are accepted and where the configuration takes its values
 * from. The first test feeds checkApiBaseUrl one address per case; the second calls
 * AppConfig::resolve with environment variables and options set in turn. Since those variables
 * belong to the whole process, the second test clears them before it starts and again at its end.
 */
#include "app_config.h"

#include <gtest/gtest.h>

namespace {

struct BaseUrlCase {
    const char *url;
    bool accepted;
};

class ApiBaseUrlTest : public testing::TestWithParam<BaseUrlCase>
{
};

TEST_P(ApiBaseUrlTest, HttpsOrLoopbackOnly)
{
    const BaseUrlCase c = GetParam();
    if (c.accepted)
        EXPECT_NO_THROW(checkApiBaseUrl(QUrl(QString::fromUtf8(c.url)))) << c.url;
    else
        EXPECT_THROW(checkApiBaseUrl(QUrl(QString::fromUtf8(c.url))), ConfigError) << c.url;
}

INSTANTIATE_TEST_SUITE_P(Cases, ApiBaseUrlTest,
    testing::Values(BaseUrlCase{"https://backoffice.example.com/api", true},
        BaseUrlCase{"http://127.0.0.1:8080/api", true}, BaseUrlCase{"http://127.8.9.10/api", true},
        BaseUrlCase{"http://localhost:9/api", true}, BaseUrlCase{"http://[::1]:9/api", true},
        BaseUrlCase{"http://backoffice.example.com/api", false},
        BaseUrlCase{"http://192.168.1.5/api", false},
        BaseUrlCase{"http://localhost.evil.example/api", false},
        BaseUrlCase{"ftp://127.0.0.1/api", false}, BaseUrlCase{"not a url", false}));

TEST(AppConfigTest, OptionWinsOverEnvironmentWhichWinsOverBuildDefault)
{
    qunsetenv("ORVANE_API_BASE_URL");
    qunsetenv("ORVANE_DOWNLOADS_ORIGIN");
    EXPECT_EQ(AppConfig::resolve({}).apiBaseUrl, QUrl(QStringLiteral(ORVANE_DEFAULT_API_BASE_URL)));

    qputenv("ORVANE_API_BASE_URL", "http://127.0.0.1:1234/api");
    qputenv("ORVANE_DOWNLOADS_ORIGIN", "https://downloads.example.com");
    AppConfig fromEnvironment = AppConfig::resolve({});
    EXPECT_EQ(fromEnvironment.apiBaseUrl, QUrl(QStringLiteral("http://127.0.0.1:1234/api")));
    EXPECT_EQ(
        fromEnvironment.downloadsOrigin, QUrl(QStringLiteral("https://downloads.example.com")));

    // Both variables are still set here, so the options have something to beat.
    AppConfig fromOption
        = AppConfig::resolve({.apiBaseUrl = QStringLiteral("https://other.example.com/api"),
            .downloadsOrigin = QStringLiteral("https://files.example.com")});
    EXPECT_EQ(fromOption.apiBaseUrl, QUrl(QStringLiteral("https://other.example.com/api")));
    EXPECT_EQ(fromOption.downloadsOrigin, QUrl(QStringLiteral("https://files.example.com")));

    // The rule of the first test holds for an address from the environment too.
    qputenv("ORVANE_API_BASE_URL", "http://backoffice.example.com/api");
    EXPECT_THROW(AppConfig::resolve({}), ConfigError);
    // Cleared first, or the refused address would raise the ConfigError expected next of the
    // missing CA file.
    qunsetenv("ORVANE_API_BASE_URL");
    EXPECT_THROW(
        AppConfig::resolve({.caFile = QStringLiteral("/nonexistent/ca.pem")}), ConfigError);
    qunsetenv("ORVANE_API_BASE_URL");
    qunsetenv("ORVANE_DOWNLOADS_ORIGIN");
}

} // namespace
