#pragma once

// One short sentence for the user out of any failure to talk to the back office.

#include <QString>

#include <exception>
#include <optional>

// For failures that are not a back-office reply (no connection, a reply that cannot be read).
QString friendlyNetworkMessage(const std::exception &failure);
QString friendlyNetworkMessage(const QString &failureText);

// For a reply with status 400 or more: by status, preferring the server's own message.
QString friendlyApiMessage(const QString &body, int statusCode);

// None when the typed store activation code is well formed, else what to tell the user.
std::optional<QString> validateActivationCode(const QString &typed);

// The hint shown for a malformed activation code.
QString activationHint();
