/*
 * Walks JSON text with a single forward position, handing out strings, scalars and the raw extent
 * of skipped values without building a document. Strings are returned as views into the input
 * where possible, and through a caller's scratch buffer once an escape has to be decoded. Input
 * the scanner does not accept ends in one exception, Unread, thrown from whatever depth it was met
 * at. The position is not restored then, so a scan cannot be resumed after it. The text must
 * outlive the scanner and the views it returns.
 */
#include "json_scanner.h"

#include <charconv>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Splits the code into six-bit groups behind a lead byte that tells the length: U+00E9 becomes C3
// A9, and U+20AC becomes E2 82 AC. Surrogates must be paired beforehand, as they are not checked
// here.
void appendUtf8(std::string &out, char32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

} // namespace

JsonScanner::JsonScanner(std::string_view text)
    : m_at(text.data())
    , m_end(text.data() + text.size())
{
}

void JsonScanner::unread()
{
    // Callers rely on this not returning: next() would otherwise read past the end.
    throw Unread{};
}

void JsonScanner::skipSpace()
{
    while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
        ++m_at;
}

char JsonScanner::next()
{
    if (m_at == m_end)
        unread();
    return *m_at++;
}

// Skips leading space even when the character is not there, so a failed take can still move the
// position up to the next token.
bool JsonScanner::take(char c)
{
    skipSpace();
    if (m_at == m_end || *m_at != c)
        return false;
    ++m_at;
    return true;
}

void JsonScanner::expect(char c)
{
    if (!take(c))
        unread();
}

bool JsonScanner::atEnd()
{
    skipSpace();
    return m_at == m_end;
}

bool JsonScanner::takeWord(std::string_view word)
{
    // substr stops at the end of the input, so a cut-off word such as "tru" compares unequal
    // instead of being read past the end.
    if (std::string_view(m_at, m_end - m_at).substr(0, word.size()) != word)
        return false;
    m_at += word.size();
    return true;
}

std::string_view JsonScanner::string(std::string &scratch)
{
    expect('"');
    // The run from here to the closing quote is the result itself as long as no escape turns up.
    const char *start = m_at;
    bool escaped = false;
    for (;;) {
        if (m_at == m_end)
            unread();
        const auto c = static_cast<unsigned char>(*m_at);
        if (c == '"')
            break;
        if (c < 0x20) {
            unread();
        } else if (c == '\\') {
            // The first escape moves what was read so far into scratch, and from then on each
            // character is appended there. For a\tb, scratch receives "a", then a tab, then "b".
            // Assigning also clears what an earlier string left behind.
            if (!escaped)
                scratch.assign(start, m_at);
            escaped = true;
            ++m_at;
            escape(scratch);
            continue;
        } else if (c >= 0x80) {
            const char *sequence = m_at;
            utf8Sequence();
            if (escaped)
                scratch.append(sequence, m_at);
            continue;
        }
        if (escaped)
            scratch += char(c);
        ++m_at;
    }
    const std::string_view text
        = escaped ? std::string_view(scratch) : std::string_view(start, m_at);
    // Steps over the closing quote, which is not part of the returned text.
    ++m_at;
    return text;
}

// The byte ranges of well-formed UTF-8, as the parser checks them.
void JsonScanner::utf8Sequence()
{
    const auto lead = static_cast<unsigned char>(next());
    // The second byte's range depends on the lead: after E0 and F0 the raised lower bound shuts
    // out overlong forms, after ED the upper bound 9F shuts out surrogates, and after F4 the bound
    // 8F keeps the code within U+10FFFF.
    auto continuation = [this](unsigned char low, unsigned char high) {
        const auto c = static_cast<unsigned char>(next());
        if (c < low || c > high)
            unread();
    };
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuation(0x80, 0xBF);
    } else if (lead == 0xE0) {
        continuation(0xA0, 0xBF);
        continuation(0x80, 0xBF);
    } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
        continuation(0x80, 0xBF);
        continuation(0x80, 0xBF);
    } else if (lead == 0xED) {
        continuation(0x80, 0x9F);
        continuation(0x80, 0xBF);
    } else if (lead == 0xF0) {
        continuation(0x90, 0xBF);
        continuation(0x80, 0xBF);
        continuation(0x80, 0xBF);
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        continuation(0x80, 0xBF);
        continuation(0x80, 0xBF);
        continuation(0x80, 0xBF);
    } else if (lead == 0xF4) {
        continuation(0x80, 0x8F);
        continuation(0x80, 0xBF);
        continuation(0x80, 0xBF);
    } else {
        unread();
    }
}

void JsonScanner::escape(std::string &out)
{
    auto codeUnit = [this] {
        char32_t unit = 0;
        for (int n = 0; n < 4; ++n) {
            const int digit = hexValue(next());
            if (digit < 0)
                unread();
            // Four bits per digit, highest first: 00e9 gives 0xE9.
            unit = unit << 4 | char32_t(digit);
        }
        return unit;
    };
    switch (next()) {
    case '"':
        out += '"';
        return;
    case '\\':
        out += '\\';
        return;
    case '/':
        out += '/';
        return;
    case 'b':
        out += '\b';
        return;
    case 'f':
        out += '\f';
        return;
    case 'n':
        out += '\n';
        return;
    case 'r':
        out += '\r';
        return;
    case 't':
        out += '\t';
        return;
    case 'u':
        break;
    default:
        unread();
    }
    char32_t code = codeUnit();
    // A low surrogate is valid only as the second half of a pair, so one that comes first is
    // refused.
    if (code >= 0xDC00 && code <= 0xDFFF)
        unread();
    if (code >= 0xD800 && code <= 0xDBFF) {
        if (next() != '\\' || next() != 'u')
            unread();
        const char32_t low = codeUnit();
        if (low < 0xDC00 || low > 0xDFFF)
            unread();
        // Each half carries ten bits above 0x10000: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
        // 0x1F600.
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    appendUtf8(out, code);
}

// Moves past one number and tells whether it was written without fraction or exponent; 1.0 and 1e2
// are therefore not whole, whatever their value.
bool JsonScanner::number()
{
    auto digits = [this] {
        if (m_at == m_end || !isDigit(*m_at))
            unread();
        while (m_at != m_end && isDigit(*m_at))
            ++m_at;
    };
    if (m_at != m_end && *m_at == '-')
        ++m_at;
    // A leading zero stands alone. In 012 the number ends after the 0, and the 1 is left for
    // whatever is read next.
    if (m_at != m_end && *m_at == '0')
        ++m_at;
    else
        digits();
    bool whole = true;
    if (m_at != m_end && *m_at == '.') {
        ++m_at;
        digits();
        whole = false;
    }
    if (m_at != m_end && (*m_at == 'e' || *m_at == 'E')) {
        ++m_at;
        if (m_at != m_end && (*m_at == '+' || *m_at == '-'))
            ++m_at;
        digits();
        whole = false;
    }
    return whole;
}

JsonScanner::Scalar JsonScanner::scalar(std::string &scratch)
{
    skipSpace();
    if (m_at == m_end)
        unread();
    switch (*m_at) {
    case '"': {
        const std::string_view text = string(scratch);
        // The last value is true when the text views the input itself. Otherwise it lies in
        // scratch and lasts only until that buffer is written again.
        return {Scalar::text, false, 0, text, text.data() != scratch.data()};
    }
    case '{':
    case '[':
        // The position stays on the bracket, so the container can still be read or skipped. A
        // fractional number, also reported as other, has already been passed.
        return {Scalar::other};
    case 't':
        if (!takeWord("true"))
            unread();
        return {Scalar::flag, true};
    case 'f':
        if (!takeWord("false"))
            unread();
        return {Scalar::flag, false};
    case 'n':
        if (!takeWord("null"))
            unread();
        return {Scalar::null};
    default: {
        const char *start = m_at;
        if (!number())
            return {Scalar::other};
        // Beyond 64 bits the parser's own reading decides what the number is.
        std::int64_t value = 0;
        if (std::from_chars(start, m_at, value).ec != std::errc())
            unread();
        return {Scalar::integer, false, value};
    }
    }
}

// Returns the value's exact text, without the space before it. Each nested container gets one
// level less: with depthLeft 1, [1] is accepted and [[1]] is refused. The limit also bounds this
// function's own recursion.
std::string_view JsonScanner::skipValue(int depthLeft)
{
    skipSpace();
    const char *start = m_at;
    std::string scratch;
    const char open = m_at == m_end ? 0 : *m_at;
    if (open == '{' || open == '[') {
        if (depthLeft <= 0)
            unread();
        ++m_at;
        const char close = open == '{' ? '}' : ']';
        // An empty container closes at once. Otherwise a value must follow every comma, so [1,] is
        // refused.
        if (!take(close)) {
            do {
                if (open == '{') {
                    string(scratch);
                    expect(':');
                }
                skipValue(depthLeft - 1);
            } while (take(','));
            expect(close);
        }
    } else {
        scalar(scratch); // `other` here is a number with a fraction or an exponent
    }
    return {start, std::size_t(m_at - start)};
}
