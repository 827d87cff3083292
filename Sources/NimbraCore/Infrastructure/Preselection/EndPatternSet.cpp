#include "NimbraCore/Infrastructure/Preselection/EndPatternSet.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace {

constexpr std::size_t none = std::string_view::npos;

// The index of the "]" that closes the class opening at `at`, or none where it does not close or
// holds a "[" (a class of names such as "[:alpha:]" reads otherwise: it is not read at all).
std::size_t classEnd(std::string_view pattern, std::size_t at)
{
    std::size_t i = at + 1;
    if (i < pattern.size() && pattern[i] == '^')
        ++i;
    if (i < pattern.size() && pattern[i] == ']')
        ++i; // a "]" first stands for itself
    for (; i < pattern.size(); ++i) {
        if (pattern[i] == '\\')
            ++i;
        else if (pattern[i] == '[')
            return none;
        else if (pattern[i] == ']')
            return i;
    }
    return none;
}

// Past the group that opens at `at` (its "("): the index after its ")", or none.
std::size_t pastGroup(std::string_view pattern, std::size_t at)
{
    int depth = 0;
    for (std::size_t i = at; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\') {
            ++i;
        } else if (c == '[') {
            i = classEnd(pattern, i);
            if (i == none)
                return none;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            return i + 1;
        }
    }
    return none;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlphanumeric(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::uint16_t pairAt(std::string_view text, std::size_t at)
{
    return std::uint16_t(static_cast<unsigned char>(text[at]) | (static_cast<unsigned char>(text[at + 1]) << 8));
}

} // namespace

std::string EndPatternSet::requiredText(std::string_view pattern)
{
    std::string best;
    std::string run;
    // Past an escape that is more than one letter (a back reference, a code), the bytes that
    // follow are read only for the pattern's shape: none of them is taken as text.
    bool reading = true;
    const auto endRun = [&] {
        if (run.size() > best.size())
            best = run;
        run.clear();
    };
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '|')
            return {}; // an alternative outside every group: a match may hold none of the text
        if (c == '(') {
            // "(?i)", "(?x)", "(?#...)" and their like change how the rest reads.
            if (i + 2 < pattern.size() && pattern[i + 1] == '?' && std::string_view(":<P'=!>|").find(pattern[i + 2]) == none)
                return {};
            i = pastGroup(pattern, i);
            if (i == none)
                return {};
            endRun();
            continue;
        }
        if (c == '[') {
            i = classEnd(pattern, i);
            if (i == none)
                return {};
            endRun();
            ++i;
            continue;
        }
        if (c == '{') {
            // A count ("{2}", "{1,4}"): its digits are no text. Anything else is not read.
            const std::size_t close = pattern.find('}', i);
            if (close == none || !std::all_of(pattern.begin() + std::ptrdiff_t(i) + 1, pattern.begin() + std::ptrdiff_t(close),
                                             [](char d) { return isDigit(d) || d == ','; }))
                return {};
            endRun();
            i = close + 1;
            continue;
        }
        char byte = c;
        std::size_t width = 1;
        if (c == '\\') {
            if (i + 1 >= pattern.size() || pattern[i + 1] == 'c')
                return {}; // "\c" takes the byte after it, whatever it is
            const char escaped = pattern[i + 1];
            if (isAlphanumeric(escaped) || static_cast<unsigned char>(escaped) >= 0x80) {
                // A class or an assertion of one letter ("\d", "\b") is no text; a longer escape
                // ("\k<name>", "\x41", "\1") stops the reading.
                endRun();
                if (std::string_view("dDsSwWhHvVbBAzZGRXNKE").find(escaped) == none)
                    reading = false;
                i += 2;
                continue;
            }
            byte = escaped; // an escaped mark stands for itself
            width = 2;
        } else if (!BytePattern::isPlainByte(c)) {
            endRun(); // ".", "^", "$", a quantifier and the like
            ++i;
            continue;
        }
        const std::size_t next = i + width;
        const char quantifier = next < pattern.size() ? pattern[next] : '\0';
        i = next;
        if (quantifier == '?' || quantifier == '*' || quantifier == '{') {
            endRun(); // the byte may be missing
            continue;
        }
        if (reading)
            run.push_back(byte);
        if (quantifier == '+')
            endRun(); // the byte may repeat: what follows it is not next to what came before
    }
    endRun();
    return best.size() >= 2 ? best : std::string();
}

std::bitset<256> EndPatternSet::lastBytes(std::string_view pattern)
{
    std::bitset<256> every;
    every.set();
    // An alternative anywhere or options ("(?i)") could end a match otherwise.
    if (pattern.find('|') != none)
        return every;
    for (std::size_t at = pattern.find("(?"); at != none; at = pattern.find("(?", at + 2)) {
        if (at + 2 >= pattern.size() || std::string_view(":<P'=!>").find(pattern[at + 2]) == none)
            return every;
    }
    std::size_t last = 0; // where the last byte or class begins
    // After an escape of a letter or digit, which may take the bytes after it ("\k<name>", "\x41"),
    // only a class ends the pattern plainly.
    bool longEscape = false;
    std::size_t i = 0;
    while (i < pattern.size()) {
        last = i;
        if (pattern[i] == '\\') {
            if (i + 1 >= pattern.size() || pattern[i + 1] == 'c' || static_cast<unsigned char>(pattern[i + 1]) >= 0x80)
                return every; // "\c" takes the byte after it, whatever it is
            longEscape = longEscape || isAlphanumeric(pattern[i + 1]);
            i += 2;
        } else if (pattern[i] == '[') {
            const std::size_t end = classEnd(pattern, i);
            if (end == none)
                return every;
            i = end + 1;
        } else {
            ++i;
        }
    }
    if (pattern.empty())
        return every;
    std::bitset<256> bytes;
    if (pattern[last] != '[' && longEscape)
        return every;
    if (pattern[last] == '\\') {
        bytes.set(static_cast<unsigned char>(pattern[last + 1]));
        return bytes;
    }
    if (pattern[last] != '[')
        return BytePattern::isPlainByte(pattern[last]) ? bytes.set(static_cast<unsigned char>(pattern[last])) : every;
    std::size_t at = last + 1;
    const bool negated = pattern[at] == '^';
    at += negated ? 1 : 0;
    const std::size_t end = pattern.size() - 1;
    for (std::size_t first = at; at < end; ++at) {
        const auto byte = static_cast<unsigned char>(pattern[at]);
        if (byte == '\\' || (byte == '[' && at > first))
            return every;
        if (at + 2 < end && pattern[at + 1] == '-') {
            const auto upTo = static_cast<unsigned char>(pattern[at + 2]);
            if (upTo == '\\' || upTo == '[' || upTo < byte)
                return every;
            for (unsigned b = byte; b <= upTo; ++b)
                bytes.set(b);
            at += 2;
            continue;
        }
        bytes.set(byte);
    }
    return negated ? ~bytes : bytes;
}

EndPatternSet::EndPatternSet(std::vector<std::string> sources, const TextOf& textOf)
    : pairTable_(65536 / 64, 0)
{
    std::string error;
    std::string rest;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        alone_.emplace_back(sources[i], BytePattern::Anchor::end, error);
        texts_.push_back(textOf(sources[i]));
        if (texts_.back().size() < 2) {
            texts_.back().clear();
            rest_.push_back(i);
            restLast_.push_back(lastBytes(sources[i]));
            anyRestLast_ |= restLast_.back();
            rest += (rest.empty() ? "(?:" : "|(?:") + sources[i] + ")";
            continue;
        }
        const std::uint16_t pair = pairAt(texts_.back(), 0);
        pairTable_[pair / 64] |= std::uint64_t(1) << (pair % 64);
        pairs_.emplace_back(pair, i);
    }
    std::sort(pairs_.begin(), pairs_.end());
    // Where the rest does not compile as alternatives (two groups of one name that the set's
    // options refuse), each of its patterns is a candidate for every path.
    if (!rest.empty())
        restAlternatives_ = BytePattern(rest, BytePattern::Anchor::end, error, true);
}

std::uint64_t EndPatternSet::nextSerial()
{
    static std::atomic<std::uint64_t> made{0};
    return made.fetch_add(1, std::memory_order_relaxed) + 1;
}

void EndPatternSet::candidates(std::string_view path, Candidates& found) const
{
    found.words_.assign((texts_.size() + 63) / 64, 0);
    const auto set = [&](std::size_t index) { found.words_[index / 64] |= std::uint64_t(1) << (index % 64); };
    const auto lookUp = [&](std::size_t at) {
        const std::uint16_t pair = pairAt(path, at);
        const auto first = std::lower_bound(pairs_.begin(), pairs_.end(), std::pair<std::uint16_t, std::size_t>(pair, 0));
        for (auto it = first; it != pairs_.end() && it->first == pair; ++it) {
            if (path.substr(at).starts_with(texts_[it->second]))
                set(it->second);
        }
    };
    const auto inTable = [&](std::size_t at) {
        const std::uint16_t pair = pairAt(path, at);
        return ((pairTable_[pair / 64] >> (pair % 64)) & 1u) != 0;
    };
    // The files of a folder come one after another, and their paths differ only past its last "/":
    // the texts that begin in the folder are found once for it. Those it holds whole are
    // candidates for each of its files; one that reaches past its last "/", where the folder's
    // bytes begin it, is compared with each file's whole path.
    struct FolderTexts {
        std::uint64_t set = 0; // the serial of the set that found them
        std::string folder;    // up to its last "/"
        std::vector<std::uint64_t> held;
        std::vector<std::pair<std::size_t, std::size_t>> reaching; // where it begins, the pattern
    };
    thread_local FolderTexts known;
    std::size_t from = 0;
    if (const std::size_t slash = path.rfind('/'); slash != std::string_view::npos) {
        const std::string_view folder = path.substr(0, slash + 1);
        if (known.set != serial_ || known.folder != folder) {
            known.set = serial_;
            known.folder.assign(folder);
            known.held.assign(found.words_.size(), 0);
            known.reaching.clear();
            for (std::size_t at = 0; at < slash; ++at) {
                if (!inTable(at))
                    continue;
                const std::uint16_t pair = pairAt(folder, at);
                const auto first = std::lower_bound(pairs_.begin(), pairs_.end(), std::pair<std::uint16_t, std::size_t>(pair, 0));
                for (auto it = first; it != pairs_.end() && it->first == pair; ++it) {
                    const std::string_view text = texts_[it->second];
                    const std::string_view rest = folder.substr(at);
                    if (text.size() <= rest.size()) {
                        if (rest.starts_with(text))
                            known.held[it->second / 64] |= std::uint64_t(1) << (it->second % 64);
                    } else if (text.starts_with(rest)) {
                        known.reaching.emplace_back(at, it->second);
                    }
                }
            }
        }
        for (std::size_t w = 0; w < found.words_.size(); ++w)
            found.words_[w] |= known.held[w];
        for (const auto& [at, index] : known.reaching) {
            if (path.substr(at).starts_with(texts_[index]))
                set(index);
        }
        from = slash;
    }
    for (std::size_t at = from; at + 1 < path.size(); ++at) {
        if (inTable(at))
            lookUp(at);
    }
    if (rest_.empty())
        return;
    // An empty path has no last byte: every pattern of the rest may match it.
    const std::size_t lastByte = path.empty() ? 0 : static_cast<unsigned char>(path.back());
    if (!path.empty() && !anyRestLast_.test(lastByte))
        return;
    if (restAlternatives_.empty() || restAlternatives_.matches(path)) {
        for (std::size_t i = 0; i < rest_.size(); ++i) {
            if (path.empty() || restLast_[i].test(lastByte))
                set(rest_[i]);
        }
    }
}

bool EndPatternSet::matches(std::string_view path) const
{
    thread_local Candidates found;
    candidates(path, found);
    for (std::size_t i = 0; i < alone_.size(); ++i) {
        if (found.has(i) && alone_[i].matches(path))
            return true;
    }
    return false;
}
