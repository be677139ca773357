#pragma once

// A QObject as its coroutines see it: they may outlive it. Such a coroutine is a static member
// that takes a Guard where a member function would take `this`, so the compiler leaves it no way
// to the object but alive(), which it asks again after every co_await.

#include <QPointer>

template <typename T> class Guard
{
public:
    explicit Guard(T *object)
        : m_object(object)
    {
    }

    // The object, or null once it has been destroyed. Never kept across a co_await.
    T *alive() const { return m_object.data(); }

private:
    QPointer<T> m_object;
};
