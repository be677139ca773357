#pragma once

// QCoro 0.8's waitFor never returns when the awaited task throws, so tests wait on a wrapper
// that catches and hands back the outcome.

#include "utils/caught.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <optional>
#include <ostream>
#include <type_traits>

// Readable texts in test failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

template <typename T> struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template <> struct Outcome<void> {
    std::exception_ptr error;
};

// Runs the task to its end and returns its outcome.
template <typename T> Outcome<T> settle(QCoro::Task<T> task)
{
    if constexpr (std::is_void_v<T>) {
        return {QCoro::waitFor(failureOf(std::move(task))).error};
    } else {
        Caught<T> caught = QCoro::waitFor(::caught(std::move(task)));
        return {std::move(caught.value), caught.failure};
    }
}

// Runs the task to its end and returns its value; a throw is rethrown, so the test fails with
// its message.
template <typename T> T await(QCoro::Task<T> task)
{
    Outcome<T> outcome = settle(std::move(task));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}

// The text of a captured exception, for assertions on messages.
inline std::string errorText(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
    return {};
}

// The captured exception as type E, or none when it is absent or of another type.
template <typename E> std::optional<E> errorAs(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const E &e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}
