#pragma once

// Awaiting a task while keeping what it throws, so the handling (which may itself await) runs
// outside a catch block, where co_await is not allowed.

#include <QCoroTask>

#include <exception>
#include <optional>

template <typename T> struct Caught {
    std::optional<T> value;
    std::exception_ptr failure;
};

template <typename T> QCoro::Task<Caught<T>> caught(QCoro::Task<T> task)
{
    Caught<T> result;
    try {
        result.value = co_await std::move(task);
    } catch (...) {
        result.failure = std::current_exception();
    }
    co_return result;
}

// A task cannot hold an exception_ptr itself, so it travels in a struct.
struct Failure {
    std::exception_ptr error;
    explicit operator bool() const { return bool(error); }
};

inline QCoro::Task<Failure> failureOf(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        co_return Failure{std::current_exception()};
    }
    co_return Failure{};
}
