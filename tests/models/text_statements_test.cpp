// Statements of a model text split into words wherever a word's end falls, at
// any offset from the text's start: the words are found several bytes at a time.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/text_statements.h"

namespace rt {
namespace {

// Turns each statement into a list of word texts. One words vector is handed to next for every
// statement, and the loop ends when next returns false.
std::vector<std::vector<std::string>> statementsOf(const std::string& text) {
    TextStatements statements(text);
    std::vector<std::vector<std::string>> all;
    std::vector<Word> words;
    while (statements.next(words)) {
        all.emplace_back();
        for (const Word& word : words) {
            all.back().emplace_back(word.text);
        }
    }
    return all;
}

using Statements = std::vector<std::vector<std::string>>;

// Word lengths 1 to 20 place the blank at every offset within and across the step in which bytes
// are read. A newline ends the whole statement, not just the word, and a leading word checks that
// a word ending exactly at the text's end is kept.
TEST(TextStatements, EachBlankEndsAWordAtAnyLength) {
    for (const char blank : {' ', '\t', '\r', '\f', '\v'}) {
        for (std::size_t length = 1; length <= 20; ++length) {
            const std::string word(length, 'a');
            EXPECT_EQ(statementsOf(word + blank + "b"), (Statements{{word, "b"}}))
                << int{blank} << " after " << length;
            EXPECT_EQ(statementsOf(word + "\nb"), (Statements{{word}, {"b"}})) << length;
            EXPECT_EQ(statementsOf("x " + word), (Statements{{"x", word}})) << length;
        }
    }
}

// Any byte that is not a blank or a newline stays inside the word. This covers control bytes, NUL,
// bytes above 0x7F and '#' after the word has begun. A backslash before a newline joins the two
// lines into one statement.
TEST(TextStatements, OtherBytesBelongToTheWord) {
    const struct {
        const char* name;
        std::string text;
        Statements expected;
    } cases[] = {
        {"control characters",
         "ab\x01"
         "cdefghij\x1Fk\x7F l\n",
         {{"ab\x01"
           "cdefghij\x1Fk\x7F",
           "l"}}},
        {"a zero byte",
         std::string("abcdefgh\0ijk m", 14),
         {{std::string("abcdefgh\0ijk", 12), "m"}}},
        {"the first printable character", "!!!!!!!!!!! !", {{"!!!!!!!!!!!", "!"}}},
        {"bytes above ASCII",
         "caf\xC3\xA9\xA0\xFF\x80xyz 1",
         {{"caf\xC3\xA9\xA0\xFF\x80xyz", "1"}}},
        {"a backslash inside", "abcdefg\\hijklmn\\ o", {{"abcdefg\\hijklmn\\", "o"}}},
        {"a backslash joining lines", "abcdefghij\\\nk\nl", {{"abcdefghij", "k"}, {"l"}}},
        {"a comment after a long word", "abcdefghijkl#c d\ne", {{"abcdefghijkl#c", "d"}, {"e"}}},
    };
    // The case name is printed so a failing case can be told apart.
    for (const auto& c : cases) {
        EXPECT_EQ(statementsOf(c.text), c.expected) << c.name;
    }
}

} // namespace
} // namespace rt
