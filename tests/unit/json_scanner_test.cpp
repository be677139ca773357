// The in-place scanner never accepts what the parser rejects, and reads what it accepts alike.

#include "utils/json.h"
#include "utils/json_scanner.h"

#include <gtest/gtest.h>

namespace {

// Feeds the same texts to JsonScanner and to the Json parser and checks that they agree on what is
// malformed, what is well formed and what strings contain. scans skips one value and then requires
// the end of the text, so "[1] 2" is refused although its first value is sound; Unread counts as a
// refusal too. Later tests call the scanner directly to look at scalars and the depth limit.
bool scans(std::string_view text)
{
    try {
        JsonScanner scanner(text);
        scanner.skipValue(kMaxJsonDepth);
        return scanner.atEnd();
    } catch (const JsonScanner::Unread &) {
        return false;
    }
}

TEST(JsonScannerTest, RejectsWhatTheParserRejects)
{
    // The raw byte cases are invalid UTF-8: an overlong form, an encoded surrogate, a lead byte
    // beyond the Unicode range, a sequence cut short and a lone continuation byte.
    for (const std::string_view text : {"", "{", "[1,]", "{\"a\":1,}", "{\"a\" 1}", "{a:1}", "01",
             "-", "1.", ".5", "1e", "+1", "tru", "nul", "[1] 2", "\"open", "\"tab\there\"",
             "\"\\x\"", "\"\\u12\"", "\"\\ud800\"", "\"\\udc00\"", "\"\\ud800\\u0041\"",
             "\"\xc0\x80\"", "\"\xed\xa0\x80\"", "\"\xf5\x80\x80\x80\"", "\"\xe2\x82\"", "\"\x80\"",
             "[\"a\" \"b\"]", "{\"a\":1 \"b\":2}"}) {
        EXPECT_FALSE(Json::accept(text)) << text; // the table holds only malformed text
        EXPECT_FALSE(scans(text)) << text;
    }
}

TEST(JsonScannerTest, ReadsWellFormedTextAsTheParserDoes)
{
    for (const std::string_view text :
        {R"({"a":[1,-0,2.5e-3,1E+2,true,false,null,{},[]]})", " \t\r\n[ {\"k\" : \"v\" } ] \n",
            R"("plain")", R"("\"quoted\" \\ \/ \b\f\n\r\t")", R"("\u00e9\u20ac\ud83d\ude00")",
            "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"", R"("mixed \u0041 and \n")"}) {
        EXPECT_TRUE(Json::accept(text)) << text;
        EXPECT_TRUE(scans(text)) << text;
        // Only texts that open with a quote hold a single string whose value can be compared.
        if (text.starts_with('"')) {
            std::string scratch;
            JsonScanner scanner(text);
            EXPECT_EQ(scanner.string(scratch), Json::parse(text).get<std::string>()) << text;
        }
    }
}

TEST(JsonScannerTest, TellsTextInPlaceFromDecodedText)
{
    std::string scratch;
    JsonScanner plain(R"("in place")");
    const JsonScanner::Scalar inPlace = plain.scalar(scratch);
    EXPECT_EQ(inPlace.chars, "in place");
    EXPECT_TRUE(inPlace.charsInText);

    // The two characters of the escape become one newline, so the result cannot be a slice of the
    // input.
    JsonScanner escaped(R"("line\nbreak")");
    const JsonScanner::Scalar decoded = escaped.scalar(scratch);
    EXPECT_EQ(decoded.chars, "line\nbreak");
    EXPECT_FALSE(decoded.charsInText);
}

TEST(JsonScannerTest, ReadsNumbers)
{
    std::string scratch;
    // A fraction or an exponent makes the kind other and leaves number at 0, even for 1e3, whose
    // value is whole.
    const struct {
        std::string_view text;
        JsonScanner::Scalar::Kind kind;
        std::int64_t number;
    } cases[] = {{"0", JsonScanner::Scalar::integer, 0}, {"-7", JsonScanner::Scalar::integer, -7},
        {"9223372036854775807", JsonScanner::Scalar::integer, INT64_MAX},
        {"2.5", JsonScanner::Scalar::other, 0}, {"1e3", JsonScanner::Scalar::other, 0}};
    for (const auto &c : cases) {
        JsonScanner scanner(c.text);
        const JsonScanner::Scalar read = scanner.scalar(scratch);
        EXPECT_EQ(read.kind, c.kind) << c.text;
        EXPECT_EQ(read.number, c.number) << c.text;
    }
    // Beyond 64 bits the parser decides.
    JsonScanner huge("9223372036854775808");
    EXPECT_THROW(huge.scalar(scratch), JsonScanner::Unread);
}

TEST(JsonScannerTest, GivesUpDeeperThanAllowed)
{
    EXPECT_TRUE(scans("[[[1]]]"));
    JsonScanner scanner("[[[1]]]");
    // Three nested arrays exceed a limit of 2, though the same text passes under kMaxJsonDepth.
    EXPECT_THROW(scanner.skipValue(2), JsonScanner::Unread);
}

} // namespace
