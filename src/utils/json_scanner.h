#pragma once

// Reads well-formed JSON text in place, much faster than a general parser: strings without
// escapes come back as views into the text itself. It is at least as strict as Json::parse
// but gives no reasons: on anything it does not accept it throws JsonScanner::Unread, and the
// caller reads the text again with Json's parser, which words the fault.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

class JsonScanner
{
public:
    struct Unread : std::runtime_error {
        Unread()
            : std::runtime_error("text the scanner does not read")
        {
        }
    };

    // One value where a scalar is expected. A number with a fraction or an exponent is
    // `other`; so is a nested object or array, which is left unread.
    struct Scalar {
        enum Kind { null, flag, integer, text, other } kind;
        bool truth = false;
        std::int64_t number = 0;
        std::string_view chars = {};
        // Whether `chars` points into the scanned text, which outlives the scanner.
        bool charsInText = false;
    };

    explicit JsonScanner(std::string_view text);

    // Skips white space and takes `c` when it comes next.
    bool take(char c);
    void expect(char c);
    bool atEnd();
    // A member's name or a text value; decoded into `scratch` when it holds escapes.
    std::string_view string(std::string &scratch);
    Scalar scalar(std::string &scratch);
    // Checks a whole value, nested no deeper than `depthLeft`, and returns its text.
    std::string_view skipValue(int depthLeft);

private:
    [[noreturn]] static void unread();
    void skipSpace();
    char next();
    bool takeWord(std::string_view word);
    // Checks a number's grammar; returns whether it has no fraction or exponent.
    bool number();
    void escape(std::string &out);
    void utf8Sequence();

    const char *m_at;
    const char *m_end;
};
