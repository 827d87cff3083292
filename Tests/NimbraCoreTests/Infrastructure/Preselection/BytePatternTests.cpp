#include "NimbraCore/Infrastructure/Preselection/BytePattern.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct MatchCase {
    const char* pattern;
    BytePattern::Anchor anchor;
    std::string_view subject;
    bool cutShort;
    bool matches;
};

// The anchors as the catalogue uses them, with the subjects a quick refusal before the matcher
// could get wrong: a first letter in either case, alternatives of different first bytes, a subject
// shorter than any match, an empty one, one cut short.
TEST(BytePatternTest, MatchesAsAnchored)
{
    using enum BytePattern::Anchor;
    const MatchCase cases[] = {
        {"abc", whole, "abc", false, true},
        {"abc", whole, "abcd", false, false},
        {"abc", whole, "xabc", false, false},
        {"abc", whole, "ab", false, false},
        {"a*", whole, "", false, true},
        {"x|yz", whole, "yz", false, true},
        {"x|yz", whole, "z", false, false},
        {"(?i)abc", whole, "ABC", false, true},
        {"(?i)abc", whole, "aBc", false, true},
        {"[0-9]{1,20}\\n?\\z", start, "123\n", false, true},
        {"[0-9]{1,20}\\n?\\z", start, "123\n", true, false}, // the text goes on past its end
        {"#files: ", start, "#files: 990\tversion", true, true},
        {"#files: ", start, " #files: ", false, false},
        // Anchored at its end: the last names of a path, wherever it lies.
        {"nvim/log", end, "nvim/log", false, true},
        {"nvim/log", end, "/home/u/.cache/nvim/log", false, true},
        {"nvim/log", end, "/home/u/.cache/xnvim/log", false, false},
        {"nvim/log", end, "/home/u/.cache/nvim/log.1", false, false},
        {"(?i)readme", end, "/home/u/x/README", false, true},
        // The plain text a pattern begins with refuses a subject without it; a quantified last
        // letter, an escaped mark, a class escape and an alternative end that text.
        {"ab?c", whole, "ac", false, true},
        {"ab*c", whole, "ac", false, true},
        {"abc{0,1}", whole, "ab", false, true},
        {"a\\.b", whole, "a.b", false, true},
        {"a\\.b", whole, "axb", false, false},
        {"a\\-b/", start, "a-b/c", true, true},
        {"x\\d", whole, "x7", false, true},
        {"ab|cd", whole, "cd", false, true},
        {"[|]ab", whole, "|ab", false, true},
        {"last-working-dir(?:\\.[^/]+)?", end, "/home/u/.cache/last-working-dir.x", false, true},
        {"last-working-dir(?:\\.[^/]+)?", end, "/home/u/.cache/last-working-di", false, false},
        {"og/x", end, "/a/log/x", false, false},
        {"og/x", end, "/a/og/x", false, true},
        {"/x", end, "/a//x", false, true},
        // The text every match holds, wherever it stands, refuses a subject without it: after a
        // class, an optional byte or a group of alternatives, and at the subject's very end.
        {"(?<v>[A-Za-z_][A-Za-z0-9_]{0,127}+)=\\( \\$\\{\\(Q\\)\"\\$\\{\\(z\\)\\$\\(<<\\\\EO:\\k<v>\\n", start,
         "_comps=( ${(Q)\"${(z)$(<<\\EO:_comps\n", true, true},
        {"(?<v>[A-Za-z_][A-Za-z0-9_]{0,127}+)=\\( \\$\\{\\(Q\\)\"\\$\\{\\(z\\)\\$\\(<<\\\\EO:\\k<v>\\n", start,
         "a b=( ${(Q)\"${(z)$(<<\\EO:b\n", true, false},
        {"ab?cdef", whole, "acdef", false, true},
        {"ab?cdef", whole, "abdef", false, false},
        {"(?:abc|de)fg", whole, "defg", false, true},
        {"x[0-9]+yz", start, "x12yz", false, true},
        {"x[0-9]+yz", start, "x12y", true, false},
        {"[a-z]+=end", start, "key=end", true, true},
        {"[a-z]+=end", start, "key=en", true, false},
        {"[^/]+/\\.startup-incomplete", end, "/a/Default/.startup-incomplete", false, true},
        {"[^/]+/\\.startup-incomplete", end, "/a/D/.startup-incomplete/x", false, false},
    };
    for (const MatchCase& c : cases) {
        std::string error;
        const BytePattern pattern(c.pattern, c.anchor, error);
        ASSERT_TRUE(error.empty()) << c.pattern << ": " << error;
        EXPECT_EQ(pattern.matches(c.subject, c.cutShort), c.matches)
            << c.pattern << " (anchor " << int(c.anchor) << ") against \"" << c.subject << "\"";
        // The form that reads groups matches the same where the subject is whole.
        std::vector<std::string_view> groups;
        if (!c.cutShort)
            EXPECT_EQ(pattern.matches(c.subject, {}, groups), c.matches) << c.pattern << " against \"" << c.subject << "\"";
    }
}

TEST(BytePatternTest, GivesNamedGroupsOfAMatchAnywhereInAPath)
{
    std::string error;
    const BytePattern pattern("__pycache__/(?<module>[^/.]+)\\.[^/]+\\.pyc", BytePattern::Anchor::end, error);
    ASSERT_TRUE(error.empty()) << error;
    const std::optional<int> module = pattern.groupNumber("module");
    ASSERT_TRUE(module);
    EXPECT_FALSE(pattern.groupNumber("other"));
    std::vector<std::string_view> groups;
    ASSERT_TRUE(pattern.matches("/home/u/src/__pycache__/tool.cpython-311.pyc", {*module}, groups));
    EXPECT_EQ(groups, std::vector<std::string_view>{"tool"});
    EXPECT_FALSE(pattern.matches("/home/u/src/__pycache__/tool.py", {*module}, groups));
    EXPECT_EQ(groups, std::vector<std::string_view>{std::string_view()});
}

TEST(BytePatternTest, RefusesWhatWouldReachPastThePattern)
{
    for (const char* source : {"", "\\Qa)|(.*", "(*ACCEPT)x", "(unclosed"}) {
        std::string error;
        const BytePattern pattern(source, BytePattern::Anchor::whole, error);
        EXPECT_FALSE(error.empty()) << source;
        EXPECT_TRUE(pattern.empty()) << source;
        EXPECT_FALSE(pattern.matches("anything")) << source;
    }
}

} // namespace
