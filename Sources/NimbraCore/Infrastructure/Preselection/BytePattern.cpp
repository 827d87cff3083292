#include "NimbraCore/Infrastructure/Preselection/BytePattern.h"

#include "NimbraCore/Infrastructure/Preselection/EndPatternSet.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <bitset>
#include <cstdint>
#include <mutex>
#include <string>

namespace {

// Enough pairs for any pattern the catalogue holds; a pattern with more groups still matches, its
// later groups unread.
constexpr std::uint32_t matchPairs = 32;

// The calling thread's match data, made on its first match and freed when it ends.
pcre2_match_data* threadMatchData()
{
    struct Holder {
        pcre2_match_data* data = pcre2_match_data_create(matchPairs, nullptr);
        ~Holder() { pcre2_match_data_free(data); }
    };
    thread_local Holder holder;
    return holder.data;
}

std::string wrapped(std::string_view pattern, BytePattern::Anchor anchor)
{
    // The pattern stands in a group of its own, so that an alternation in it is anchored whole.
    switch (anchor) {
    case BytePattern::Anchor::whole: return "(?:" + std::string(pattern) + ")\\z";
    case BytePattern::Anchor::start: return "(?:" + std::string(pattern) + ")";
    case BytePattern::Anchor::end: return "(?:^|/)(?:" + std::string(pattern) + ")\\z";
    }
    return std::string(pattern);
}

} // namespace

struct BytePattern::Code {
    pcre2_code* code = nullptr;
    // What an anchored pattern's match must begin with and its least length, as PCRE2 studied it:
    // most subjects are refused on their first byte without a call into the matcher.
    bool anchored = false;
    std::bitset<256> firstBytes;
    std::size_t minLength = 0;
    // Plain text every match begins with (leadingText): most subjects do not hold it, and are
    // refused without a call into the matcher.
    std::string leading;
    // The longest plain text every match holds, wherever in it (EndPatternSet::requiredText), where
    // it is more than the leading text: a head's pattern whose first bytes are a class (a zsh
    // completion's variable name) is refused on most heads by that text alone.
    std::string required;
    // The machine code is made on the first match: a catalogue holds hundreds of patterns and a
    // process matches a few of them, while making it costs more than compiling the pattern. Every
    // match runs it once it is made, so that a pattern matches the same on every call.
    std::once_flag jitted;

    [[nodiscard]] const pcre2_code* matcher()
    {
        // Without JIT (a system that refuses executable memory) the interpreter matches the same.
        std::call_once(jitted, [this] { pcre2_jit_compile(code, PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD); });
        return code;
    }

    [[nodiscard]] bool mayMatch(std::string_view subject) const
    {
        if (!anchored ? !leading.empty() && subject.find(leading) == std::string_view::npos
                      : subject.size() < minLength || (!subject.empty() && !firstBytes.test(static_cast<unsigned char>(subject[0])))
                    || !subject.starts_with(leading))
            return false;
        return required.empty() || subject.find(required) != std::string_view::npos;
    }
};

namespace {

// Where PCRE2 tells them, the bytes a match can begin with; every byte where it does not.
std::bitset<256> firstBytesOf(const pcre2_code* code)
{
    std::bitset<256> bytes;
    std::uint32_t type = 0;
    std::uint32_t unit = 0;
    const std::uint8_t* bitmap = nullptr;
    pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODETYPE, &type);
    if (type == 1 && pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODEUNIT, &unit) == 0 && unit < 256) {
        // PCRE2 gives one case of a caseless first letter ("(?i)abc" tells 'a' alone): both are taken.
        bytes.set(unit);
        if ((unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z'))
            bytes.set(unit ^ 0x20u);
        return bytes;
    }
    if (pcre2_pattern_info(code, PCRE2_INFO_FIRSTBITMAP, &bitmap) == 0 && bitmap) {
        for (std::size_t i = 0; i < 256; ++i) {
            if ((bitmap[i / 8] >> (i % 8)) & 1)
                bytes.set(i);
        }
        return bytes;
    }
    return bytes.set();
}

// The plain text every match of the pattern begins with, as its source shows it: its bytes before
// the first that is special (an escaped punctuation mark counts as the mark), less one that a
// quantifier follows. None in a pattern that holds an alternative anywhere ("|"), which could
// begin otherwise.
std::string leadingText(std::string_view pattern)
{
    std::string text;
    if (pattern.find('|') != std::string_view::npos)
        return text;
    for (std::size_t at = 0; at < pattern.size();) {
        char byte = pattern[at];
        std::size_t width = 1;
        if (byte == '\\') {
            // "\." is a dot; "\d", "\x41", "\1" and the like are classes, codes or references.
            if (at + 1 >= pattern.size())
                break;
            const auto escaped = static_cast<unsigned char>(pattern[at + 1]);
            if ((escaped >= 'a' && escaped <= 'z') || (escaped >= 'A' && escaped <= 'Z') || (escaped >= '0' && escaped <= '9')
                || escaped >= 0x80)
                break;
            byte = pattern[at + 1];
            width = 2;
        } else if (!BytePattern::isPlainByte(byte)) {
            break;
        }
        const std::size_t next = at + width;
        if (next < pattern.size() && std::string_view("?*+{").find(pattern[next]) != std::string_view::npos)
            break;
        text.push_back(byte);
        at = next;
    }
    return text;
}

} // namespace

void BytePattern::CodeFree::operator()(Code* code) const
{
    pcre2_code_free(code->code);
    delete code;
}

BytePattern::BytePattern(std::string_view pattern, Anchor anchor, std::string& error, bool sharedNames)
{
    error.clear();
    if (pattern.empty()) {
        error = "an empty pattern";
        return;
    }
    if (pattern.find("\\Q") != std::string_view::npos || pattern.find("(*") != std::string_view::npos) {
        error = "\\Q and (* are not taken: they would reach past the pattern";
        return;
    }
    const std::string source = wrapped(pattern, anchor);
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(),
                                         // Anchored as it is compiled: JIT code matches only patterns anchored so.
                                         PCRE2_NEVER_UTF | (sharedNames ? PCRE2_DUPNAMES : 0)
                                             | (anchor == Anchor::end ? 0 : PCRE2_ANCHORED),
                                         &code, &offset, nullptr);
    if (!compiled) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(code, message, sizeof message);
        error = reinterpret_cast<const char*>(message);
        return;
    }
    std::uint32_t minLength = 0;
    pcre2_pattern_info(compiled, PCRE2_INFO_MINLENGTH, &minLength);
    std::string leading = leadingText(pattern);
    std::string required = EndPatternSet::requiredText(pattern);
    if (leading.find(required) != std::string::npos)
        required.clear(); // the leading text holds it: told already
    code_.reset(new Code{compiled, anchor != Anchor::end, firstBytesOf(compiled), minLength, std::move(leading), std::move(required), {}});
}

BytePattern::~BytePattern() = default;

bool BytePattern::isPlainByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
        || std::string_view("/-_~,:=@%!\"'<>;&` ").find(c) != std::string_view::npos;
}

bool BytePattern::matches(std::string_view subject, bool cutShort) const
{
    if (!code_ || !code_->mayMatch(subject))
        return false;
    const std::uint32_t options = cutShort ? PCRE2_PARTIAL_HARD : 0;
    const int result = pcre2_match(code_->matcher(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, options,
                                   threadMatchData(), nullptr);
    return result >= 0;
}

bool BytePattern::matches(std::string_view subject, const std::vector<int>& groupNumbers,
                          std::vector<std::string_view>& groups) const
{
    groups.assign(groupNumbers.size(), std::string_view());
    if (!code_ || !code_->mayMatch(subject))
        return false;
    const std::uint32_t options = 0;
    pcre2_match_data* data = threadMatchData();
    if (pcre2_match(code_->matcher(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, options, data, nullptr) < 0)
        return false;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    for (std::size_t i = 0; i < groupNumbers.size(); ++i) {
        const auto number = std::uint32_t(groupNumbers[i]);
        if (number >= pcre2_get_ovector_count(data))
            continue;
        const PCRE2_SIZE start = ovector[2 * number];
        const PCRE2_SIZE end = ovector[2 * number + 1];
        if (start != PCRE2_UNSET && end >= start)
            groups[i] = subject.substr(start, end - start);
    }
    return true;
}

std::optional<int> BytePattern::groupNumber(std::string_view name) const
{
    const std::string named(name);
    const int number = code_ ? pcre2_substring_number_from_name(code_->code, reinterpret_cast<PCRE2_SPTR>(named.c_str())) : -1;
    return number >= 0 ? std::optional(number) : std::nullopt;
}
