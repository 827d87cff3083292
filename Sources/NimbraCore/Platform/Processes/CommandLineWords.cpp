/*
 * Splits text into shell words and draws from a single argument the texts that may be paths. An
 * argument is classed by its form, then its pieces go through the same classing one level deeper,
 * which lets a quoted command inside an option's value be reached. Results are appended in the
 * order met, and repeats are kept.
 */
#include "NimbraCore/Platform/Processes/CommandLineWords.h"

#include <optional>

namespace {

// An argument holds words inside words only so deep (a shell string in an option's value).
constexpr int deepestLevel = 3;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isOperator(char c)
{
    return c == ';' || c == '&' || c == '|' || c == '<' || c == '>' || c == '(' || c == ')';
}

bool holdsBlank(std::string_view text)
{
    for (const char c : text) {
        if (isBlank(c))
            return true;
    }
    return false;
}

// Splits on `separator` when the text holds it: the parts, or nothing when it does not.
std::vector<std::string_view> partsOf(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    if (text.find(separator) == std::string_view::npos)
        return parts;
    // Empty parts are kept, so "a:" gives "a" and ""; appendAt discards the empty ones.
    while (true) {
        const std::size_t end = text.find(separator);
        parts.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            return parts;
        text.remove_prefix(end + 1);
    }
}

void appendAt(std::string_view argument, std::vector<std::string>& out, int level);

// "name=value": the value, looked into in turn.
void appendValue(std::string_view setting, std::vector<std::string>& out, int level)
{
    const std::size_t equals = setting.find('=');
    if (equals != std::string_view::npos)
        appendAt(setting.substr(equals + 1), out, level + 1);
}

// The order of the tests matters: blanks first, then options, then commas, "=" and colons. Each
// nested call raises `level`, which bounds the recursion; levels 0 to 3 are looked into and
// anything deeper is dropped.
void appendAt(std::string_view argument, std::vector<std::string>& out, int level)
{
    if (argument.empty() || level > deepestLevel)
        return;
    if (holdsBlank(argument)) {
        if (argument.front() == '/')
            out.emplace_back(argument);
        for (const std::string& word : CommandLineWords::shellWords(argument))
            appendAt(word, out, level + 1);
        return;
    }
    // An option is never a path itself, so only what follows its first "=" goes on:
    // "--directory=dist" gives "dist", "-v" nothing.
    if (argument.front() == '-')
        return appendValue(argument, out, level);
    // The whole text is kept before it is split, since commas, "=" and colons may be part of a
    // file name. "file=/vm/disk.qcow2,if=virtio" gives itself, "/vm/disk.qcow2" and "virtio".
    out.emplace_back(argument);
    if (const auto settings = partsOf(argument, ','); !settings.empty()) {
        for (const std::string_view setting : settings) {
            if (setting.find('=') != std::string_view::npos)
                appendValue(setting, out, level);
            else
                appendAt(setting, out, level + 1);
        }
        return;
    }
    if (argument.find('=') != std::string_view::npos)
        return appendValue(argument, out, level);
    for (const std::string_view part : partsOf(argument, ':'))
        appendAt(part, out, level + 1);
}

} // namespace

namespace CommandLineWords {

std::vector<std::string> shellWords(std::string_view text)
{
    std::vector<std::string> words;
    // No value means between words; an empty string is a word that has begun but holds nothing
    // yet.
    std::optional<std::string> word;
    const auto end = [&] {
        if (word)
            words.push_back(std::move(*word));
        word.reset();
    };
    // A quote begins a word even when it holds nothing: '' is an empty word.
    const auto current = [&]() -> std::string& { return word ? *word : word.emplace(); };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isBlank(c) || isOperator(c)) {
            end();
        } else if (c == '\'') {
            const std::size_t close = text.find('\'', i + 1);
            // Without a closing quote the length is larger than the text, substr clamps it, and
            // the rest of the text becomes part of the word.
            current().append(text.substr(i + 1, close - (i + 1)));
            i = close == std::string_view::npos ? text.size() : close;
        } else if (c == '"') {
            std::string& into = current();
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                const bool escaped = text[i] == '\\' && i + 1 < text.size()
                    && std::string_view("$`\"\\\n").find(text[i + 1]) != std::string_view::npos;
                if (escaped)
                    ++i;
                // A backslash before a line end joins the lines, so both characters vanish; before
                // other characters outside the escapable set the backslash itself is kept.
                if (!(escaped && text[i] == '\n'))
                    into.push_back(text[i]);
            }
        } else if (c == '\\' && i + 1 < text.size()) {
            // A backslash that ends the text has nothing to escape and falls to the last branch,
            // which keeps it.
            if (text[++i] != '\n')
                current().push_back(text[i]);
        } else {
            current().push_back(c);
        }
    }
    end();
    return words;
}

void appendPathTexts(std::string_view argument, std::vector<std::string>& out)
{
    appendAt(argument, out, 0);
}

} // namespace CommandLineWords
