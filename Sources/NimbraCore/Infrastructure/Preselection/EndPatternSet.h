#pragma once

#include "NimbraCore/Infrastructure/Preselection/BytePattern.h"

#include <bit>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Patterns matched at the end of a path (BytePattern::Anchor::end), told apart before any of them
// runs: each is known by a plain text every match of it holds (requiredText), and a path that holds
// none of a pattern's text cannot match it. The few paths that hold one are matched by that pattern
// alone; the patterns without such a text are matched as one set of alternatives, where the path's
// last byte is one they can end with. Most paths of a home hold none of the texts, and are refused
// in one pass over their bytes. Any thread.
class EndPatternSet {
public:
    // Which patterns of the set may match a path: all that do, and maybe others.
    class Candidates {
    public:
        [[nodiscard]] bool has(std::size_t index) const { return (words_[index / 64] >> (index % 64)) & 1u; }
        // Calls `each` with the index of every candidate, in ascending order.
        template <typename Each>
        void forEach(Each each) const
        {
            for (std::size_t w = 0; w < words_.size(); ++w) {
                for (std::uint64_t bits = words_[w]; bits != 0; bits &= bits - 1)
                    each(w * 64 + std::size_t(std::countr_zero(bits)));
            }
        }

    private:
        friend class EndPatternSet;
        std::vector<std::uint64_t> words_;
    };
    // The plain text every match of a pattern holds, from its source; empty where none is known.
    using TextOf = std::function<std::string(std::string_view pattern)>;

    EndPatternSet() = default;
    // The patterns' sources (each compiles as a BytePattern of its own); `textOf` stands in for
    // requiredText where a caller checks the set against another way of finding the texts.
    explicit EndPatternSet(std::vector<std::string> sources, const TextOf& textOf = requiredText);

    [[nodiscard]] std::size_t size() const { return texts_.size(); }
    // Which patterns may match the path; the patterns without a text, only where one of them does.
    void candidates(std::string_view path, Candidates& found) const;
    // Whether any pattern of the set matches the path.
    [[nodiscard]] bool matches(std::string_view path) const;

    // The longest plain text every match of the pattern holds: bytes outside every group and class,
    // one after another, none of them optional or repeated (a byte a "+" follows ends the text).
    // Empty where the pattern holds an alternative outside a group, sets options of its own, or
    // has no such text of two bytes or more (shorter ones would be found in about every path).
    [[nodiscard]] static std::string requiredText(std::string_view pattern);
    // The bytes a match of the pattern can end with, where its source shows them: it ends with a
    // byte or a class of bytes, no quantifier after it (a match ends where the path does, so the
    // path's last byte is one of them). Every byte where the source does not show it plainly.
    [[nodiscard]] static std::bitset<256> lastBytes(std::string_view pattern);

private:
    // Tells this set from every other one made in the process, whatever address it lies at: the
    // texts a thread found in a folder are kept for the set that found them.
    static std::uint64_t nextSerial();
    std::uint64_t serial_ = nextSerial();
    std::vector<std::string> texts_;       // by pattern; empty for those in the rest
    std::vector<BytePattern> alone_;       // each pattern compiled alone, anchored at the end
    std::vector<std::size_t> rest_;        // the patterns without a text
    std::vector<std::bitset<256>> restLast_; // the last bytes each of them can match (lastBytes)
    std::bitset<256> anyRestLast_;
    BytePattern restAlternatives_;         // those as alternatives; empty where they did not compile so
    // The first two bytes of every text, in a table, and sorted beside the patterns whose text
    // begins so: a path is read once, and the rare pair found in the table is looked up.
    std::vector<std::uint64_t> pairTable_;
    std::vector<std::pair<std::uint16_t, std::size_t>> pairs_;
};
