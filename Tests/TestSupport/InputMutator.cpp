#include "TestSupport/InputMutator.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>

namespace {

// Characters that give text formats their structure, and bytes that are not UTF-8 on their own.
constexpr char structureBytes[] = "\n\r\t \0=[]{}\"':,;\\/%@#.-_+0123456789\x7f\xff\xc3\x80\xe2";
constexpr int largestInput = 256 * 1024;

} // namespace

InputMutator::InputMutator(std::vector<QByteArray> samples, std::uint32_t seed)
    : samples_(std::move(samples)), random_(seed)
{
    if (samples_.empty())
        samples_.emplace_back();
}

std::size_t InputMutator::below(std::size_t bound)
{
    return bound == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
}

QByteArray InputMutator::next()
{
    QByteArray input = samples_[below(samples_.size())];
    const std::size_t changes = 1 + below(4);
    for (std::size_t i = 0; i < changes; ++i)
        mutate(input);
    if (input.size() > largestInput)
        input.truncate(largestInput);
    return input;
}

void InputMutator::mutate(QByteArray& input)
{
    // Every draw is its own statement: the order in which a compiler evaluates the arguments of
    // one call is its own choice, and the same seed must give the same inputs with any compiler.
    const auto at = [&](bool end) { return qsizetype(below(std::size_t(input.size()) + (end ? 1 : 0))); };
    const char structure = structureBytes[below(sizeof structureBytes - 1)];
    switch (below(9)) {
    case 0:
        if (!input.isEmpty()) {
            const qsizetype where = at(false);
            const char bit = char(1 << below(8));
            input[where] = char(input[where] ^ bit);
        }
        break;
    case 1:
        if (!input.isEmpty())
            input[at(false)] = structure;
        break;
    case 2: {
        const qsizetype where = at(true);
        const qsizetype length = qsizetype(1 + below(3));
        input.insert(where, QByteArray(length, structure));
        break;
    }
    case 3: {
        const qsizetype from = at(true);
        input.remove(from, qsizetype(below(std::size_t(input.size() - from) + 1)));
        break;
    }
    case 4: {
        const qsizetype from = at(true);
        const QByteArray piece = input.mid(from, qsizetype(below(64) + 1));
        const qsizetype where = at(true);
        const qsizetype times = qsizetype(1 + below(4));
        input.insert(where, piece.repeated(times));
        break;
    }
    case 5: input.truncate(at(true)); break;
    case 6: {
        const QByteArray& other = samples_[below(samples_.size())];
        const qsizetype kept = at(true);
        const qsizetype tail = qsizetype(below(std::size_t(other.size()) + 1));
        input = input.left(kept) + other.mid(tail);
        break;
    }
    case 7: {
        const qsizetype where = at(true);
        const qsizetype length = qsizetype(256 + below(4096));
        input.insert(where, QByteArray(length, structure));
        break;
    }
    default:
        if (!input.isEmpty()) {
            const qsizetype where = at(false);
            input[where] = char(below(256));
        }
        break;
    }
}

void feedMutations(const std::vector<QByteArray>& samples, int count,
                   const std::function<void(const QByteArray&)>& parse, std::uint32_t seed)
{
    InputMutator mutator(samples, seed);
    const auto feed = [&](const QByteArray& input) {
        try {
            parse(input);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "an exception escaped (" << error.what() << ") for the input \""
                          << input.toPercentEncoding().toStdString() << '"';
            return false;
        } catch (...) {
            ADD_FAILURE() << "an exception escaped for the input \"" << input.toPercentEncoding().toStdString() << '"';
            return false;
        }
        return true;
    };
    for (const QByteArray& sample : samples) {
        if (!feed(sample))
            return;
    }
    for (int i = 0; i < count; ++i) {
        if (!feed(mutator.next()))
            return;
    }
}
