/*
 * Asks first whether the failure is a storage one with its own wording, then rethrows anything
 * else to sort it by type.
 */
#include "failure_text.h"

#include "utils/state_error.h"
#include "utils/storage_failure.h"

QString failureText(const std::exception_ptr &failure)
{
    if (std::optional<QString> storage = storageFailureText(failure))
        return *storage;
    try {
        // Rethrowing is the only way to reach the exception behind the pointer, which must not be
        // null here.
        std::rethrow_exception(failure);
    } catch (const StateError &e) {
        return QStringLiteral("Bad state: ") + QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
