#include "search_grams.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <string>
#include <string_view>

namespace {

// The character's UTF-8 bytes in hexadecimal: no character's bytes begin another's, so the
// terms starting with it are exactly the pairs that start with it.
void appendHex(std::string &out, char32_t character)
{
    static constexpr char digits[] = "0123456789abcdef";
    char bytes[4];
    int size = 0;
    if (character < 0x80) {
        bytes[size++] = char(character);
    } else {
        // UTF-8: a lead byte saying how many bytes follow, then six bits in each.
        static constexpr unsigned char leads[] = {0, 0xC0, 0xE0, 0xF0};
        const int following = character < 0x800 ? 1 : character < 0x10000 ? 2 : 3;
        bytes[size++] = char(leads[following] | (character >> (6 * following)));
        for (int shift = 6 * (following - 1); shift >= 0; shift -= 6)
            bytes[size++] = char(0x80 | ((character >> shift) & 0x3F));
    }
    for (int i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
}

// No text holds a NUL, so its bytes mark the end without meeting a character.
constexpr std::string_view kEndMark = "00";

void appendGrams(std::string &out, sqlite3_value *text)
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(text));
    if (!bytes)
        return;
    const QList<uint> characters
        = QString::fromUtf8(bytes, sqlite3_value_bytes(text)).toLower().toUcs4();
    for (qsizetype i = 0; i < characters.size(); ++i) {
        appendHex(out, characters[i]);
        if (i + 1 < characters.size())
            appendHex(out, characters[i + 1]);
        else
            out += kEndMark;
        out += ' ';
    }
}

void searchGrams(sqlite3_context *context, int count, sqlite3_value **values)
{
    std::string grams;
    for (int i = 0; i < count; ++i)
        appendGrams(grams, values[i]);
    sqlite3_result_text(context, grams.data(), int(grams.size()), SQLITE_TRANSIENT);
}

} // namespace

void addSearchGramsFunction(SQLite::Database &db)
{
    db.createFunction("search_grams", 2, true, nullptr, searchGrams);
}

QString searchGramsQuery(const QString &foldedText)
{
    const QList<uint> characters = foldedText.toUcs4();
    std::string query;
    for (const uint character : characters)
        appendHex(query, character);
    if (characters.size() == 1)
        query += '*';
    return QString::fromStdString(query);
}
