/*
 * Compares a PIN with bcrypt hashes one by one on a thread-pool thread, while the awaiting
 * coroutine stays suspended.
 */
#include "pin_check.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <botan/bcrypt.h>

QCoro::Task<std::optional<qsizetype>> firstMatchingPinHash(QString pin, QStringList hashes)
{
    // The lambda holds its own copies, so the worker never reads from a coroutine frame that may
    // be gone.
    co_return co_await QtConcurrent::run([pin, hashes]() -> std::optional<qsizetype> {
        const std::string password = pin.toStdString();
        for (qsizetype i = 0; i < hashes.size(); ++i) {
            try {
                if (Botan::check_bcrypt(password, hashes[i].toStdString()))
                    return i;
            } catch (const std::exception &) {
                // a malformed hash matches no PIN
            }
        }
        return std::nullopt;
    });
}
