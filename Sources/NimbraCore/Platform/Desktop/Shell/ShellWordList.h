#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <limits>

// The words a shell makes of one word of a list, such as a loop's (`for f in ~/.{path,aliases}`,
// `for rc in ~/.bashrc.d/*`): its brace lists first, then its globs, matched against the names
// the folders on its way list. Pure apart from the lister it is given; any thread.
namespace ShellWordList {

// The names of the entries of a folder (an absolute path); none when it cannot be read.
using FolderEntries = std::function<QStringList(const QString& folder)>;

// The most words one word makes in anyone's settings: past them the functions below stop, with
// one word more than this to say there were more.
inline constexpr int mostWords = 4096;

// What making a list of words may spend: the characters it may still make (each word's, as it is
// made), and the length of the longest word it makes. A word longer than that is not made, and
// `tooLong` says a word was left out; once the characters are spent, making stops.
struct Making {
    qsizetype characters = std::numeric_limits<qsizetype>::max();
    qsizetype longest = std::numeric_limits<qsizetype>::max();
    bool tooLong = false;
    [[nodiscard]] bool spent() const { return characters < 0; }
};

// The words a brace list makes of `word`, written as it stands in the text (quotes and all):
// "~/.{path,exports}" gives "~/.path" and "~/.exports", "{a,b{c,d}}" gives "a", "bc", "bd". A
// brace that is quoted, follows "$" or holds no comma at its own level is kept as it is, and a word
// without a brace list is itself.
[[nodiscard]] QStringList braceAlternatives(QStringView word, Making& making);
[[nodiscard]] QStringList braceAlternatives(QStringView word);

// The paths the absolute glob `pattern` matches (fnmatch's syntax: "*", "?", "[...]", and "\"
// before a character that stands for itself), in the order a shell gives them: each folder's names
// sorted. A name that begins with "." only where the pattern's part does. None where nothing
// matches, or for a relative pattern.
[[nodiscard]] QStringList globbed(QStringView pattern, const FolderEntries& entries, Making& making);
[[nodiscard]] QStringList globbed(QStringView pattern, const FolderEntries& entries);

// Whether the pattern holds a "*", "?" or "[" that no "\" quotes.
[[nodiscard]] bool isGlob(QStringView pattern);
// The text the pattern stands for where it is no glob: without the "\" that quote characters.
[[nodiscard]] QString unescaped(QStringView pattern);

} // namespace ShellWordList
