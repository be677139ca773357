// The sentences users see for back-office failures.

#include "data/api_exception.h"
#include "utils/api_errors.h"

#include <gtest/gtest.h>

namespace {

// Two routes must end in this one sentence: the server's complaint about the code's format in the
// first table, and the local check in ActivationCodeForm.
const char *const kHint
    = "Enter the 6-digit code shown in your Orvane Rurore dashboard (e.g. 482913).";

// One back-office reply and the sentence due for it. The body is the raw reply text, so empty,
// broken and non-JSON bodies are cases too.
struct ApiCase {
    int status;
    const char *body;
    const char *expected;
};

TEST(ApiErrorsTest, ApiMessagesByStatusAndServerWording)
{
    // Statuses repeat with different bodies to pin which of the two decides. Invalid credentials
    // at 401 gives the password sentence, an empty 401 falls back to the status's own, and at 500
    // the same message is ignored. Where message is a list its first entry decides, so a blank
    // first entry at 400 gives the status's sentence. At 422 a body without a message object is
    // shown as text, trimmed, even when it is a JSON list.
    const ApiCase cases[] = {
        {401, R"({"message":"Invalid Credentials"})", "Incorrect email or password."},
        {401, "", "That activation code is invalid or has already been used."},
        {403, "", "This store cannot be activated right now. Contact your administrator."},
        {403, "{not json", "This store cannot be activated right now. Contact your administrator."},
        {400, "", "The server rejected the sync request. Update the POS app and try again."},
        {400, R"({"message":["code must match /^\\d{6}$/ regular expression","must be an email"]})",
            kHint},
        {400, R"({"message":["  ", "should not be empty"]})",
            "The server rejected the sync request. Update the POS app and try again."},
        {422, "  Till is locked by head office  ", "Till is locked by head office"},
        {422, R"({"error":"nope"})", "Something went wrong. Please try again."},
        {422, R"(["a list"])", "[\"a list\"]"},
        {404, R"({"message":"Store is SUSPENDED"})",
            "This store account is suspended. Contact your administrator."},
        {409, R"({"message":"Invalid or already-used activation code"})",
            "That activation code is invalid or has already been used."},
        {400, R"({"message":"email must be an email"})", "Please enter a valid email address."},
        {400, R"({"message":"password must not be empty"})", "Please fill in all required fields."},
        {400, R"({"message":"sku matches /x/"})",
            "One of the values you entered is not in the correct format."},
        {400, R"({"message":{"nested":true}})",
            "The server rejected the sync request. Update the POS app and try again."},
        {500, R"({"message":"Invalid credentials"})",
            "The server encountered an error. Please try again in a moment."},
        {502, "<html>Bad gateway</html>",
            "The server encountered an error. Please try again in a moment."},
    };
    for (const ApiCase &c : cases) {
        EXPECT_EQ(friendlyApiMessage(QString::fromUtf8(c.body), c.status).toStdString(), c.expected)
            << c.status << " " << c.body;
    }
}

TEST(ApiErrorsTest, HumanisedSentencesStayTheSameWhenHumanisedAgain)
{
    for (const char *body : {"invalid credentials", "code must match", "suspended",
             "must be an email", "should not be empty", "regular expression"}) {
        // Status 422 shows unrecognised plain text as it stands, so a second pass changes a
        // sentence just where its own words match a rule. The suspension sentence, for one,
        // contains the word suspended and has to map back onto itself.
        const QString once = friendlyApiMessage(QString::fromUtf8(body), 422);
        const QString twice = friendlyApiMessage(once, 422);
        EXPECT_EQ(once, twice) << body;
    }
}

TEST(ApiErrorsTest, NetworkFailuresAreRecognisedByTheirWording)
{
    const QString cannotReach = QStringLiteral(
        "Cannot reach the server. Check your internet connection and that the API is running.");
    const QString generic = QStringLiteral("Something went wrong. Please try again.");
    // Matching goes by known phrases and ignores case. A TLS failure names a host and port too,
    // yet gets the generic sentence, as does empty text.
    const std::pair<const char *, QString> cases[] = {
        {"SocketException: Connection refused (127.0.0.1:9)", cannotReach},
        {"socketexception: anything", cannotReach},
        {"Failed host lookup: 'nowhere.invalid'", cannotReach},
        {"CONNECTION REFUSED", cannotReach},
        {"Network is unreachable", cannotReach},
        {"[json.exception.parse_error.101] parse error", generic},
        {"TLS handshake with 127.0.0.1:443 failed: self signed certificate", generic},
        {"", generic},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(friendlyNetworkMessage(QString::fromUtf8(text)), expected) << text;
    // An exception handed over whole must give the same sentence as its text.
    EXPECT_EQ(
        friendlyNetworkMessage(NetworkError("SocketException: Connection refused")), cannotReach);
}

TEST(ApiErrorsTest, ActivationCodeForm)
{
    // No value means the code is accepted. Blanks around it are dropped before the length is
    // checked, so the padded 123456 passes, while blanks alone count as empty and get the sentence
    // for a missing code instead of the hint.
    const std::pair<const char *, std::optional<QString>> cases[] = {
        {"123456", std::nullopt},
        {"  123456 ", std::nullopt},
        {"12345", QString::fromUtf8(kHint)},
        {"1234567", QString::fromUtf8(kHint)},
        {"12a456", QString::fromUtf8(kHint)},
        {"١٢٣٤٥٦", QString::fromUtf8(kHint)}, // digits, but not ASCII ones
        {"   ", QStringLiteral("Please enter your Store Activation Code.")},
        {"", QStringLiteral("Please enter your Store Activation Code.")},
    };
    for (const auto &[typed, expected] : cases)
        EXPECT_EQ(validateActivationCode(QString::fromUtf8(typed)), expected) << typed;
}

TEST(ApiErrorsTest, ApiExceptionTextAndUserMessage)
{
    const ApiException e(401, QStringLiteral(R"({"message":"invalid credentials"})"));
    // what() keeps the status and the untouched body, while userMessage() turns that same body
    // into a sentence.
    EXPECT_STREQ(e.what(), R"(ApiException(401): {"message":"invalid credentials"})");
    EXPECT_EQ(e.userMessage(), u"Incorrect email or password.");
    EXPECT_EQ(e.statusCode(), 401);
}

} // namespace
