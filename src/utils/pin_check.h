#pragma once

#include <QCoroTask>
#include <QStringList>

#include <optional>

// The index of the first bcrypt hash ($2a$, $2b$ or $2y$) that the PIN matches, or none. The
// checks run on a worker thread: bcrypt is slow on purpose and the PIN pad must stay responsive.
QCoro::Task<std::optional<qsizetype>> firstMatchingPinHash(QString pin, QStringList hashes);
