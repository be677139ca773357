#include "bootstrap_reader.h"

#include "data/prepared_insert.h"
#include "data/schema.h"
#include "utils/json_reading.h"
#include "utils/json_scanner.h"
#include "utils/storage_failure.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The section's fields in the table's column order, which is the order of the placeholders;
// tables.h stays the one list of columns.
std::vector<const Field *> fieldsByColumn(const Section &section)
{
    std::vector<const Field *> ordered;
    for (const ColumnDef &column : section.table.columns) {
        const Field *found = nullptr;
        for (const Field &field : section.fields) {
            if (std::strcmp(field.column, column.name) == 0)
                found = &field;
        }
        if (!found)
            throw std::logic_error(
                std::string("no reply field for ") + section.table.name + "." + column.name);
        ordered.push_back(found);
    }
    if (ordered.size() != section.fields.size())
        throw std::logic_error(std::string("reply fields for no column of ") + section.table.name);
    return ordered;
}

std::string insertAllSql(const TableDef &table)
{
    std::string columns;
    std::string values;
    for (const ColumnDef &column : table.columns) {
        columns += (columns.empty() ? "\"" : ", \"") + std::string(column.name) + "\"";
        values += values.empty() ? "?" : ", ?";
    }
    return "INSERT INTO \"" + std::string(table.name) + "\" (" + columns + ") VALUES (" + values
        + ")";
}

[[noreturn]] void failNotAList(const char *array)
{
    failMember("bootstrap reply", array, "a list");
}

// The words a missing or mistyped member is reported with, as the readers of utils/json.h use.
const char *expectedAs(Sent sent)
{
    switch (sent) {
    case Sent::integer:
        return "an integer";
    case Sent::count:
        return "an integer of zero or more";
    case Sent::amountText:
        return "a whole number of zero or more written as text";
    case Sent::flag:
        return "true or false";
    default:
        return "text";
    }
}

using Scalar = JsonScanner::Scalar;

// One array's insert statement and the element being read into it.
class SectionInserter
{
public:
    SectionInserter(SQLite::Database &db, const Section &section)
        : m_section(section)
        , m_fields(fieldsByColumn(section))
        , m_insert(db, insertAllSql(section.table))
        , m_bound(m_fields.size())
    {
        for (const Field *field : m_fields)
            m_keys.emplace_back(field->key);
    }

    const char *array() const { return m_section.array; }
    JsonPlace element() const { return {m_section.array, m_count}; }

    // The placeholder index of a member, or -1 for a member no column takes.
    int fieldFor(std::string_view key) const
    {
        for (std::size_t n = 0; n < m_keys.size(); ++n) {
            if (key == m_keys[n])
                return int(n);
        }
        return -1;
    }

    void bind(int n, const Scalar &value)
    {
        const Field &field = *m_fields[n];
        const int index = n + 1;
        switch (field.sent) {
        case Sent::optionalText:
            if (value.kind == Scalar::null) {
                m_insert.bindNull(index);
                break;
            }
            [[fallthrough]];
        case Sent::text:
            if (value.kind != Scalar::text)
                failMember(element(), field.key, expectedAs(field.sent));
            m_insert.bind(index, value.chars, value.charsInText);
            break;
        case Sent::amountText: {
            const auto number
                = value.kind == Scalar::text ? wholeNumberFromText(value.chars) : std::nullopt;
            if (!number || *number < 0)
                failMember(element(), field.key, expectedAs(field.sent));
            m_insert.bind(index, *number);
            break;
        }
        case Sent::integer:
        case Sent::count:
            if (value.kind != Scalar::integer || (field.sent == Sent::count && value.number < 0))
                failMember(element(), field.key, expectedAs(field.sent));
            m_insert.bind(index, value.number);
            break;
        case Sent::flag:
            if (value.kind != Scalar::flag)
                failMember(element(), field.key, expectedAs(field.sent));
            m_insert.bind(index, std::int64_t(value.truth));
            break;
        }
        m_bound[n] = true;
    }

    // Absent optional texts are null; any other absent member fails the reply.
    void finishElement()
    {
        for (std::size_t n = 0; n < m_fields.size(); ++n) {
            if (m_bound[n])
                continue;
            if (m_fields[n]->sent != Sent::optionalText)
                failMember(element(), m_fields[n]->key, expectedAs(m_fields[n]->sent));
            m_insert.bindNull(int(n) + 1);
        }
        m_insert.run();
        m_bound.assign(m_bound.size(), false);
        ++m_count;
    }

    bool read = false;

private:
    const Section &m_section;
    std::vector<const Field *> m_fields;
    std::vector<std::string_view> m_keys; // the fields' keys, measured once
    PreparedInsert m_insert;
    std::vector<bool> m_bound;
    std::size_t m_count = 0;
};

// The inserters of every section, found by their array's name.
class SectionInserters
{
public:
    SectionInserters(SQLite::Database &db, std::span<const Section> sections)
    {
        for (const Section &section : sections)
            m_sections.push_back(std::make_unique<SectionInserter>(db, section));
    }

    SectionInserter *named(std::string_view name) const
    {
        for (const auto &section : m_sections) {
            if (name == section->array())
                return section.get();
        }
        return nullptr;
    }

    void requireEveryOne() const
    {
        for (const auto &section : m_sections) {
            if (!section->read)
                failNotAList(section->array());
        }
    }

private:
    std::vector<std::unique_ptr<SectionInserter>> m_sections;
};

// The parser's events (nlohmann's SAX interface). Depth 1 is the reply's object, 2 a catalog
// array, 3 one of its elements, 4 a member's value nested in an element.
class BootstrapEvents
{
public:
    BootstrapEvents(SQLite::Database &db, std::span<const Section> sections)
        : m_sections(db, sections)
    {
    }

    Json takeOthers() { return std::move(m_others); }

    bool null()
    {
        return value({Scalar::null}, [&] { m_othersBuilder.null(); });
    }
    bool boolean(bool truth)
    {
        return value({Scalar::flag, truth}, [&] { m_othersBuilder.boolean(truth); });
    }
    bool number_integer(Json::number_integer_t number)
    {
        return value(
            {Scalar::integer, false, number}, [&] { m_othersBuilder.number_integer(number); });
    }
    // As the readers take an unsigned number, an integer all the same.
    bool number_unsigned(Json::number_unsigned_t number)
    {
        return value({Scalar::integer, false, std::int64_t(number)},
            [&] { m_othersBuilder.number_unsigned(number); });
    }
    bool number_float(Json::number_float_t number, const std::string &text)
    {
        return value({Scalar::other}, [&] { m_othersBuilder.number_float(number, text); });
    }
    bool string(std::string &text)
    {
        return value({Scalar::text, false, 0, text}, [&] { m_othersBuilder.string(text); });
    }
    bool binary(Json::binary_t &bytes)
    {
        return value({Scalar::other}, [&] { m_othersBuilder.binary(bytes); });
    }

    bool start_object(std::size_t size) { return open(true, size); }
    bool start_array(std::size_t size) { return open(false, size); }
    bool end_object() { return close(true); }
    bool end_array() { return close(false); }

    bool key(std::string &name)
    {
        if (m_forwarding) {
            m_othersBuilder.key(name);
        } else if (m_skippingFrom) {
        } else if (m_depth == 1) {
            m_pending = m_sections.named(name);
            m_forwarding = !m_pending;
            if (m_forwarding)
                m_othersBuilder.key(name);
        } else if (m_depth == 3) {
            m_field = m_section->fieldFor(name);
        }
        return true;
    }

    template <typename Error> bool parse_error(std::size_t, const std::string &, const Error &error)
    {
        throwParseFailure(error);
    }

private:
    // A value starts where a catalog array, an element or a member is expected; `forward`
    // hands it to the other members' object when it belongs there.
    template <typename Forward> bool value(const Scalar &scalar, Forward forward)
    {
        if (m_depth == 0)
            throw JsonShapeError("bootstrap reply is not an object");
        if (m_forwarding) {
            forward();
            m_forwarding = m_depth > 1;
        } else if (m_skippingFrom) {
        } else if (m_pending) {
            failNotAList(m_pending->array());
        } else if (m_depth == 2) {
            throw JsonShapeError(m_section->element().text() + " is not an object");
        } else if (m_depth == 3 && m_field >= 0) {
            m_section->bind(m_field, scalar);
        }
        return true;
    }

    bool open(bool object, std::size_t size)
    {
        if (m_depth >= kMaxJsonDepth)
            throw nestedTooDeepError();
        if (m_depth == 0 && !object)
            throw JsonShapeError("bootstrap reply is not an object");
        if (m_depth == 0 || m_forwarding) {
            if (object)
                m_othersBuilder.start_object(size);
            else
                m_othersBuilder.start_array(size);
        } else if (m_skippingFrom) {
        } else if (m_pending) {
            if (object)
                failNotAList(m_pending->array());
            m_section = std::exchange(m_pending, nullptr);
        } else if (m_depth == 2) {
            if (!object)
                throw JsonShapeError(m_section->element().text() + " is not an object");
            m_field = -1;
        } else if (m_field >= 0) {
            m_section->bind(m_field, {Scalar::other});
        } else {
            m_skippingFrom = m_depth + 1; // a member no column takes
        }
        ++m_depth;
        return true;
    }

    bool close(bool object)
    {
        --m_depth;
        if (m_forwarding || m_depth == 0) {
            if (object)
                m_othersBuilder.end_object();
            else
                m_othersBuilder.end_array();
            m_forwarding = m_depth > 1;
            if (m_depth == 0)
                m_sections.requireEveryOne();
        } else if (m_skippingFrom) {
            if (m_depth < m_skippingFrom)
                m_skippingFrom = 0;
        } else if (m_depth == 2) {
            m_section->finishElement();
            m_field = -1;
        } else if (m_depth == 1) {
            m_section->read = true;
            m_section = nullptr;
        }
        return true;
    }

    SectionInserters m_sections;
    Json m_others;
    nlohmann::detail::json_sax_dom_parser<Json> m_othersBuilder{m_others};
    int m_depth = 0;
    SectionInserter *m_pending = nullptr; // named at the top, its array not yet open
    SectionInserter *m_section = nullptr; // whose array is open
    int m_field = -1; // the placeholder the next value of an element binds
    bool m_forwarding = false; // inside a member that is not a catalog array
    int m_skippingFrom = 0; // the depth of an element's nested value no column takes
};

void emptyTables(SQLite::Database &db, std::span<const Section> sections)
{
    for (const Section &section : sections)
        deleteAllRows(db, section.table);
}

// Each element's members straight into their placeholders. Depth 3 is an element's, as the
// events count it.
void scanSection(JsonScanner &scanner, SectionInserter &section, std::string &scratch)
{
    scanner.expect('[');
    if (!scanner.take(']')) {
        do {
            scanner.expect('{');
            if (!scanner.take('}')) {
                do {
                    const int field = section.fieldFor(scanner.string(scratch));
                    scanner.expect(':');
                    if (field >= 0)
                        section.bind(field, scanner.scalar(scratch));
                    else
                        scanner.skipValue(kMaxJsonDepth - 3);
                } while (scanner.take(','));
                scanner.expect('}');
            }
            section.finishElement();
        } while (scanner.take(','));
        scanner.expect(']');
    }
    section.read = true;
}

// The common reply read in place. Throws on anything out of the ordinary, malformed or not,
// and leaves the wording to the parser's reading.
Json insertScanned(SQLite::Database &db, std::string_view reply, std::span<const Section> sections)
{
    const SectionInserters inserters(db, sections);
    Json others = Json::object();
    JsonScanner scanner(reply);
    std::string scratch;
    scanner.expect('{');
    if (!scanner.take('}')) {
        do {
            const std::string name(scanner.string(scratch));
            scanner.expect(':');
            if (SectionInserter *section = inserters.named(name)) {
                scanSection(scanner, *section, scratch);
            } else {
                const std::string_view value = scanner.skipValue(kMaxJsonDepth - 1);
                others[name] = Json::parse(value.begin(), value.end());
            }
        } while (scanner.take(','));
        scanner.expect('}');
    }
    if (!scanner.atEnd())
        throw JsonScanner::Unread();
    inserters.requireEveryOne();
    return others;
}

} // namespace

Json replaceBootstrapSections(
    SQLite::Database &db, std::string_view reply, std::span<const Section> sections)
{
    // The parser's events cost as much as the inserts, so a well-formed reply is scanned in
    // place instead. Any doubt undoes what the scan inserted and the parser reads the reply
    // again, so every fault is still found and worded by that one reader.
    // The savepoint comes before the old rows go, so SQLite keeps no second copy of their pages.
    db.exec("SAVEPOINT scanned_reply");
    try {
        emptyTables(db, sections);
        Json others = insertScanned(db, reply, sections);
        db.exec("RELEASE scanned_reply");
        return others;
    } catch (const std::exception &) {
        // A disk that refuses the rows refuses them again: that is no doubt about the text, and
        // SQLite may already have undone the transaction, savepoint and all.
        if (storageProblemOf(std::current_exception()))
            throw;
        db.exec("ROLLBACK TO scanned_reply");
        db.exec("RELEASE scanned_reply");
    }
    emptyTables(db, sections);
    BootstrapEvents events(db, sections);
    Json::sax_parse(reply.begin(), reply.end(), &events);
    return events.takeOthers();
}
