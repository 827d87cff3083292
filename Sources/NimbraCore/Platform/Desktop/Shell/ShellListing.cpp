/*
 * Works out which items a `find` or `ls` command would print, for loops that run over its output,
 * without running the command. listed() picks the reader by the command's first word, and
 * ListingCommand gets word values, folder entries and leave to add each item from the caller's
 * Reading. No result means that the output cannot be told; an empty list means that the command
 * was understood and gave nothing. `find` gives whole paths, `ls` a folder's bare names.
 */
#include "NimbraCore/Platform/Desktop/Shell/ShellListing.h"

#include "NimbraCore/Platform/Desktop/Settings/SettingsValue.h"
#include "NimbraCore/Platform/Desktop/Shell/ShellWordList.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>

#include <fnmatch.h>

namespace {

using ShellCommands::Words;

struct FindTests {
    QStringList names; // -name and -iname patterns; any name when none
    int depth = ShellListing::findDepthLimit;
};

// Whether a file's name matches a `find -name` pattern, whose unknown parts match anything.
bool matchesFindName(const QString& pattern, const QString& name)
{
    // Only the unknown parts are replaced; the pattern's own wildcards stay as they are, since
    // `find` reads them as wildcards too. That is why SettingsValue::pattern(), which quotes them,
    // is not used.
    const QByteArray glob = QFile::encodeName(QString(pattern).replace(SettingsValue::unknown, u'*'));
    return ::fnmatch(glob.constData(), QFile::encodeName(name).constData(), 0) == 0;
}

class ListingCommand {
public:
    explicit ListingCommand(const ShellListing::Reading& reading) : reading_(reading) {}

    std::optional<QStringList> found(const Words& words)
    {
        size_t i = 1;
        while (i < words.size() && (words[i] == QLatin1String("-L") || words[i] == QLatin1String("-H") || words[i] == QLatin1String("-P")))
            ++i;
        QStringList starts;
        for (; i < words.size() && !words[i].startsWith(u'-') && words[i] != QLatin1String("(") && words[i] != QLatin1String("!"); ++i) {
            const std::optional<QString> start = reading_.value(words[i]);
            // One start that is relative or partly unknown gives up the whole command, as a list
            // without its files would pass for a full one.
            if (!start || !start->startsWith(u'/') || !SettingsValue::isKnown(*start))
                return std::nullopt;
            starts.append(*start);
        }
        FindTests tests;
        // Goes on one word at a time and takes each word as a test with the next as its argument:
        // in "-maxdepth 2 -name '*.sh'" the "2" is also looked at as a test and matches none. Any
        // argument whose value cannot be told ends the reading.
        for (; i + 1 < words.size(); ++i) {
            const QString& test = words[i];
            const std::optional<QString> argument = reading_.value(words[i + 1]);
            if (!argument)
                return std::nullopt;
            if (test == QLatin1String("-name") || test == QLatin1String("-iname"))
                tests.names.append(*argument);
            else if (test == QLatin1String("-maxdepth"))
                tests.depth = std::clamp(argument->toInt(), 0, ShellListing::findDepthLimit);
            else if (test == QLatin1String("-type") && *argument != QLatin1String("f") && *argument != QLatin1String("l"))
                return std::nullopt; // folders, which no loop reads in
        }
        if (starts.isEmpty())
            return std::nullopt; // the working folder's
        QStringList items;
        // The entries of a start are at depth 1, so "-maxdepth 1" lists them and opens no folder
        // below.
        for (const QString& start : std::as_const(starts))
            findBelow(start, reading_.names(start), 1, tests, items);
        return items;
    }

    std::optional<QStringList> lsListed(const Words& words)
    {
        bool all = false;
        bool folders = false;
        QStringList paths;
        for (size_t i = 1; i < words.size(); ++i) {
            if (words[i].startsWith(u'-')) {
                // Options are gathered from the whole command before any path is listed, so they
                // hold for paths written before them as well.
                all = all || words[i].contains(u'a') || words[i].contains(u'A');
                folders = folders || words[i].contains(u'd');
                continue;
            }
            const qsizetype before = paths.size();
            // A word must add at least one path, which is why the count is compared; this also
            // keeps last() from being called on an empty list.
            if (!reading_.paths(words[i], paths) || paths.size() == before || !paths.last().startsWith(u'/'))
                return std::nullopt;
        }
        if (paths.isEmpty())
            return std::nullopt; // the working folder's
        QStringList items;
        for (const QString& path : std::as_const(paths)) {
            QStringList names = folders ? QStringList() : reading_.names(path);
            names.sort();
            // A path without entries stands for itself, as does every path under "-d". An item
            // that spend() refuses is left out.
            if (names.isEmpty() && reading_.spend(path.size()))
                items.append(path);
            for (const QString& name : std::as_const(names)) {
                // For a folder with "b", ".c" and "a" the items are "a" and "b"; with "-a" or "-A"
                // ".c" is among them.
                if ((all || !name.startsWith(u'.')) && reading_.spend(name.size()))
                    items.append(name);
            }
        }
        return items;
    }

private:
    // A folder's entries: one that lists names of its own is a folder, followed to the depth the
    // tests allow; any other is a file.
    void findBelow(const QString& folder, QStringList names, int depth, const FindTests& tests, QStringList& items)
    {
        names.sort();
        for (const QString& name : std::as_const(names)) {
            // The check comes before the append, so the list can reach mostWords + 1 items but no
            // more. The folders above make the same check and stop as well.
            if (items.size() > ShellWordList::mostWords)
                return;
            const QString path = folder + u'/' + name;
            // At the last allowed depth nothing more is read, so a folder there is treated as a
            // file and tested by its name.
            const QStringList below = depth < tests.depth ? reading_.names(path) : QStringList();
            if (!below.isEmpty()) {
                findBelow(path, below, depth + 1, tests, items);
                continue;
            }
            const bool named = tests.names.isEmpty() || std::any_of(tests.names.begin(), tests.names.end(), [&](const QString& pattern) {
                return matchesFindName(pattern, name);
            });
            if (named && !reading_.spend(path.size()))
                return;
            if (named)
                items.append(path);
        }
    }

    // Held by reference: the Reading must outlive this object, which listed() makes for one call.
    const ShellListing::Reading& reading_;
};

} // namespace

namespace ShellListing {

std::optional<QStringList> listed(const ShellCommands::Words& words, const Reading& reading)
{
    if (words.empty())
        return std::nullopt;
    ListingCommand listing(reading);
    if (words[0] == QLatin1String("find"))
        return listing.found(words);
    if (words[0] == QLatin1String("ls"))
        return listing.lsListed(words);
    return std::nullopt;
}

} // namespace ShellListing
