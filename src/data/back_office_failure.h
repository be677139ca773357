#pragma once

// Where a failure to talk with the back office lies, told apart so that the cashier and the log
// both learn where to look: a server that cannot be reached, one that refused, one whose answer
// could not be read, or the terminal's own disk.

#include <QString>

#include <exception>

enum class BackOfficeFailure {
    unreachable, // no answer: no connection, cut off, silent or too slow, or too large to keep
    refused, // an answer with status 400 or more
    malformedReply, // an answer that is not what the call expects
    storage, // the terminal's database or files
    other,
};

BackOfficeFailure backOfficeFailureOf(const std::exception_ptr &failure);

// One word for the log: "unreachable", "refused", "malformed reply", "storage" or "other".
QString logName(BackOfficeFailure kind);

// What the failure itself says, for the log, cut short past a few hundred characters (an error
// body may run to megabytes).
QString failureDetail(const std::exception_ptr &failure);
