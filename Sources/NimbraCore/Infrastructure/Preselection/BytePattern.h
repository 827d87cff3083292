#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A regular expression of the writer catalogue (PCRE2's syntax, over bytes: a name or a text is
// matched as the file holds it), compiled once and matched from any thread at once: each thread
// matches with data of its own. An empty pattern matches nothing.
class BytePattern {
public:
    // How a match is anchored in its subject.
    enum class Anchor {
        whole, // the whole subject
        start, // its start; where the subject was cut short, a match may not reach past its end
        end,   // its end, at the start of the subject or after a "/": the last names of a path
    };

    BytePattern() = default;
    // Compiles `pattern`; `error` says why it could not be (empty where it could). `sharedNames`:
    // several groups may bear one name (patterns joined as alternatives).
    BytePattern(std::string_view pattern, Anchor anchor, std::string& error, bool sharedNames = false);
    BytePattern(BytePattern&&) noexcept = default;
    BytePattern& operator=(BytePattern&&) noexcept = default;
    ~BytePattern();

    [[nodiscard]] bool empty() const { return !code_; }
    // Whether the subject matches as anchored. `cutShort`: the subject is the beginning of a longer
    // text, so that a match that needs what comes after it (an end of line or of text, a run that
    // could go on) is none.
    [[nodiscard]] bool matches(std::string_view subject, bool cutShort = false) const;
    // The same, giving the text of each group numbered in `groupNumbers` (groupNumber) in `groups`,
    // empty for a group that took no part; the texts live as long as the call's subject.
    [[nodiscard]] bool matches(std::string_view subject, const std::vector<int>& groupNumbers,
                               std::vector<std::string_view>& groups) const;
    // The number of the group of that name; none where the pattern has no such group.
    [[nodiscard]] std::optional<int> groupNumber(std::string_view name) const;

    // Whether the byte stands for itself in a pattern, outside a class, unescaped (some that could
    // are left out: they need a second look).
    [[nodiscard]] static bool isPlainByte(char c);

private:
    struct Code;
    struct CodeFree {
        void operator()(Code* code) const;
    };
    std::unique_ptr<Code, CodeFree> code_;
};
