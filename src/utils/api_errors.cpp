/*
 * Turns a failed call into a sentence the user can read. A reply's body is parsed, its message
 * member reduced to one string, and that string matched against a table of known server phrases;
 * the status code decides when the body yields no message. Failures without a reply are sorted by
 * their text alone. Nothing here keeps state beyond constant texts, and no path returns an empty
 * sentence.
 */
#include "api_errors.h"

#include "json.h"

#include <QRegularExpression>

namespace {

const QString kCannotReach = QStringLiteral(
    "Cannot reach the server. Check your internet connection and that the API is running.");
const QString kGeneric = QStringLiteral("Something went wrong. Please try again.");

// Server wording of validation failures, in the order they are tried.
struct Humanised {
    // Must be written in lower case, since it is looked up in lowered text.
    const char *phrase;
    QString sentence;
};

QString humanizeValidationMessage(const QString &text)
{
    // The first matching row wins, so the activation code rows stand above the general format
    // ones: "code must match the regular expression" gives the activation hint, not the sentence
    // about a wrong format.
    static const Humanised table[] = {
        {"code must match", activationHint()},
        {"6-digit", activationHint()},
        {"suspended",
            QStringLiteral("This store account is suspended. Contact your administrator.")},
        {"invalid or already-used activation",
            QStringLiteral("That activation code is invalid or has already been used.")},
        {"invalid credentials", QStringLiteral("Incorrect email or password.")},
        {"must be an email", QStringLiteral("Please enter a valid email address.")},
        {"should not be empty", QStringLiteral("Please fill in all required fields.")},
        {"must not be empty", QStringLiteral("Please fill in all required fields.")},
        {"regular expression",
            QStringLiteral("One of the values you entered is not in the correct format.")},
        {"matches /",
            QStringLiteral("One of the values you entered is not in the correct format.")},
    };
    const QString lower = text.toLower();
    for (const Humanised &row : table) {
        if (lower.contains(QLatin1String(row.phrase)))
            return row.sentence;
    }
    // Unknown wording reaches the user as the server wrote it, in its original case.
    return text;
}

// The body as an object; a plain-text body becomes {"message": text}.
std::optional<Json> parseBody(const QString &body)
{
    const Json parsed = parseJsonOrDiscarded(toStd(body));
    if (!parsed.is_discarded() && parsed.is_object())
        return parsed;
    // Text that opens with a brace but did not parse is broken JSON, not a sentence, so it is
    // dropped and the status code picks the message.
    const QString trimmed = body.trimmed();
    if (!trimmed.isEmpty() && !trimmed.startsWith(u'{'))
        return Json{{"message", toStd(trimmed)}};
    return std::nullopt;
}

std::optional<QString> firstString(const Json &value)
{
    const Json *candidate = &value;
    // A list of messages is cut to its first: ["a", "b"] gives "a". An empty list stays the
    // candidate itself and fails the string test below.
    if (value.is_array() && !value.empty())
        candidate = &value.front();
    if (!candidate->is_string())
        return std::nullopt;
    const QString trimmed = QString::fromStdString(candidate->get<std::string>()).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return humanizeValidationMessage(trimmed);
}

} // namespace

QString activationHint()
{
    return QStringLiteral("Enter the 6-digit code shown in your Orvane Rurore dashboard (e.g. "
                          "482913).");
}

QString friendlyNetworkMessage(const QString &failureText)
{
    // The phrases below are lower case, so the text has to be lowered before the search.
    const QString lower = failureText.toLower();
    for (const char *phrase :
        {"socketexception", "failed host lookup", "connection refused", "network is unreachable"}) {
        if (lower.contains(QLatin1String(phrase)))
            return kCannotReach;
    }
    return kGeneric;
}

QString friendlyNetworkMessage(const std::exception &failure)
{
    return friendlyNetworkMessage(QString::fromUtf8(failure.what()));
}

QString friendlyApiMessage(const QString &body, int statusCode)
{
    // Tested before the body is read, so a server's own account of an internal error is never
    // shown.
    if (statusCode >= 500)
        return QStringLiteral("The server encountered an error. Please try again in a moment.");
    const std::optional<Json> parsed = parseBody(body);
    std::optional<QString> message;
    if (parsed && parsed->contains("message"))
        message = firstString(parsed->at("message"));
    if (message)
        return *message;
    switch (statusCode) {
    case 401:
        return QStringLiteral("That activation code is invalid or has already been used.");
    case 403:
        return QStringLiteral(
            "This store cannot be activated right now. Contact your administrator.");
    case 400:
        return QStringLiteral(
            "The server rejected the sync request. Update the POS app and try again.");
    default:
        return kGeneric;
    }
}

std::optional<QString> validateActivationCode(const QString &typed)
{
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    // Surrounding spaces are forgiven, as in " 482913 ", but the trimmed code is not handed back;
    // only the verdict is.
    const QString code = typed.trimmed();
    if (code.isEmpty())
        return QStringLiteral("Please enter your Store Activation Code.");
    if (!sixDigits.match(code).hasMatch())
        return activationHint();
    return std::nullopt;
}
