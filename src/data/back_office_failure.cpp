/*
 * Sorts a caught exception into the place where the failure lies and gives the log its words for
 * it. The exception arrives as a pointer, so its type and text can be read only by throwing it
 * again inside a try block. The pointer must hold an exception, as rethrowing a null one is
 * undefined.
 */
#include "back_office_failure.h"

#include "data/api_exception.h"
#include "utils/json.h"
#include "utils/storage_failure.h"

#include <SQLiteCpp/Exception.h>

namespace {

constexpr qsizetype kDetailLimit = 500;

} // namespace

BackOfficeFailure backOfficeFailureOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const NetworkError &) {
        return BackOfficeFailure::unreachable;
    } catch (const ApiException &) {
        return BackOfficeFailure::refused;
    } catch (const Json::exception &) {
        // Covers text that does not parse as well as a wrong access to a parsed value;
        // JsonShapeError below is for valid JSON of the wrong shape.
        return BackOfficeFailure::malformedReply;
    } catch (const JsonShapeError &) {
        return BackOfficeFailure::malformedReply;
    } catch (const SQLite::Exception &) {
        return BackOfficeFailure::storage;
    } catch (const DiskFullError &) {
        return BackOfficeFailure::storage;
    } catch (...) {
        return BackOfficeFailure::other;
    }
}

QString logName(BackOfficeFailure kind)
{
    switch (kind) {
    case BackOfficeFailure::unreachable:
        return QStringLiteral("unreachable");
    case BackOfficeFailure::refused:
        return QStringLiteral("refused");
    case BackOfficeFailure::malformedReply:
        return QStringLiteral("malformed reply");
    case BackOfficeFailure::storage:
        return QStringLiteral("storage");
    case BackOfficeFailure::other:
        // Leaves the switch for the shared return below, which also answers for a value outside
        // the enum.
        break;
    }
    return QStringLiteral("other");
}

QString failureDetail(const std::exception_ptr &failure)
{
    QString detail;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        detail = QString::fromUtf8(e.what());
    } catch (...) {
        detail = QStringLiteral("an exception of unknown type");
    }
    // Text of exactly 500 UTF-16 units stays whole; 1,200 units become the first 500 and an
    // ellipsis, 501 in all.
    if (detail.size() > kDetailLimit)
        detail = detail.left(kDetailLimit) + u'…';
    return detail;
}
