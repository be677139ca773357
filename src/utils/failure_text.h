#pragma once

// The text of a failure caught at the top of an action, for the sentence the cashier reads: a
// storage failure says what the disk did (storage_failure.h), a repository's refusal reads
// "Bad state: " and its reason, anything else its own text.

#include <QString>

#include <exception>

QString failureText(const std::exception_ptr &failure);
