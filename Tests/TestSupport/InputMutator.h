#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

// Hostile inputs for a parser, made from samples of what it reads: each input is one sample
// changed one to four times (a bit flipped, a byte replaced, structure characters such as line
// ends, quotes, brackets, "=" and NUL put in, a piece taken out, repeated or cut off, or the tail
// of another sample spliced on). The same seed gives the same inputs, so a failure repeats.
class InputMutator {
public:
    explicit InputMutator(std::vector<QByteArray> samples, std::uint32_t seed = 41);

    [[nodiscard]] QByteArray next();

private:
    void mutate(QByteArray& input);
    [[nodiscard]] std::size_t below(std::size_t bound);

    std::vector<QByteArray> samples_;
    std::mt19937 random_;
};

// Gives `parse` the samples themselves, then `count` mutated inputs. An exception that escapes
// fails the current test, naming the input (percent-encoded); a crash ends the test program. No
// time is measured.
void feedMutations(const std::vector<QByteArray>& samples, int count,
                   const std::function<void(const QByteArray&)>& parse, std::uint32_t seed = 41);
