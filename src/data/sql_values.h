/*
 * The type of a value picks its overload of bind(), toJson() or toDebugText(), while read<T>()
 * goes through the Reader templates because its type shows only in the result. The std::optional
 * versions wrap the plain ones and add the empty case, which is NULL in SQLite and null in JSON
 * and debug text. Date-times are stored as whole seconds but written to JSON as milliseconds.
 */
#pragma once

// How each kind of row value travels to and from SQLite, JSON and debug text. The generated
// table code (tables.h) calls these overloads column by column.

#include <QDateTime>
#include <QString>
#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace sqlvalue {

inline void bind(SQLite::Statement &st, int index, const QString &value)
{
    st.bind(index, value.toStdString());
}
inline void bind(SQLite::Statement &st, int index, qint64 value)
{
    // qint64 is long long, which on 64-bit Linux is not the same type as std::int64_t; the cast
    // picks the 64-bit overload there.
    st.bind(index, static_cast<std::int64_t>(value));
}
inline void bind(SQLite::Statement &st, int index, bool value)
{
    st.bind(index, value ? 1 : 0);
}
inline void bind(SQLite::Statement &st, int index, const QDateTime &value)
{
    // whole seconds: the sub-second part is dropped on the way in
    st.bind(index, static_cast<std::int64_t>(value.toSecsSinceEpoch()));
}
// The inner bind() is looked up here, so an overload for a new value type must stand above this
// template.
template <typename T> void bind(SQLite::Statement &st, int index, const std::optional<T> &value)
{
    if (value)
        bind(st, index, *value);
    else
        st.bind(index);
}

// Left undefined, so reading an unsupported type fails to compile.
template <typename T> struct Reader;
template <> struct Reader<QString> {
    static QString read(const SQLite::Column &c) { return QString::fromStdString(c.getString()); }
};
template <> struct Reader<qint64> {
    static qint64 read(const SQLite::Column &c) { return c.getInt64(); }
};
template <> struct Reader<bool> {
    static bool read(const SQLite::Column &c) { return c.getInt64() != 0; }
};
template <> struct Reader<QDateTime> {
    static QDateTime read(const SQLite::Column &c)
    {
        return QDateTime::fromSecsSinceEpoch(c.getInt64(), Qt::UTC);
    }
};
template <typename T> struct Reader<std::optional<T>> {
    static std::optional<T> read(const SQLite::Column &c)
    {
        // Tested first, since SQLite reads a NULL integer as 0.
        if (c.isNull())
            return std::nullopt;
        return Reader<T>::read(c);
    }
};

template <typename T> T read(const SQLite::Column &c)
{
    return Reader<T>::read(c);
}

inline nlohmann::ordered_json toJson(const QString &value)
{
    return value.toStdString();
}
inline nlohmann::ordered_json toJson(qint64 value)
{
    return value;
}
inline nlohmann::ordered_json toJson(bool value)
{
    return value;
}
inline nlohmann::ordered_json toJson(const QDateTime &value)
{
    // A stored time ends in 000 here: 1700000000999 goes in as 1700000000 and comes back as
    // 1700000000000.
    return value.toMSecsSinceEpoch();
}
template <typename T> nlohmann::ordered_json toJson(const std::optional<T> &value)
{
    return value ? toJson(*value) : nlohmann::ordered_json(nullptr);
}

inline QString toDebugText(const QString &value)
{
    return value;
}
inline QString toDebugText(qint64 value)
{
    return QString::number(value);
}
inline QString toDebugText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
inline QString toDebugText(const QDateTime &value)
{
    return value.toString(Qt::ISODateWithMs);
}
template <typename T> QString toDebugText(const std::optional<T> &value)
{
    return value ? toDebugText(*value) : QStringLiteral("null");
}

} // namespace sqlvalue
