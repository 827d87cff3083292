/*
 * Turns the value of an editor option into the places it names. A reader such as VimScriptReader
 * looks the option up with optionNamed() and hands its value to addPlaces(), which splits it by
 * the option's kind; each path then passes through addPlace() and expandedPath() and ends in
 * `found.places`, in `found.unfollowed` or nowhere. The spending functions and globbed() draw on
 * one Budget shared by nested readings, and its `exhausted` flag, once set, is not cleared here,
 * so they all stop together.
 */
#include "NimbraCore/Platform/Desktop/Settings/EditorOptionText.h"

#include "NimbraCore/Platform/Desktop/Settings/SettingsValue.h"

#include <QDir>

namespace {

using EditorSettingsText::Keeps;

// A row with neither `flags` nor `list` takes its whole value as one path. addPlaces() tests
// `flags` first, so a row should set at most one of the two.
struct NamedEditorOption {
    const char* name;
    const char* shortName;
    Keeps keeps;
    bool flags;
    bool list;
};

constexpr NamedEditorOption namedEditorOptions[] = {
    {"viminfo", "vi", Keeps::history, true, false},
    {"shada", "sd", Keeps::history, true, false},
    {"viminfofile", "vif", Keeps::history, false, false},
    {"shadafile", "sdf", Keeps::history, false, false},
    {"undodir", "udir", Keeps::undo, false, true},
    {"directory", "dir", Keeps::swap, false, true},
    {"backupdir", "bdir", Keeps::backup, false, true},
};

// The items of a list separated by commas, "\," standing for a comma.
QStringList editorListItems(QStringView value)
{
    // Starting with one empty item keeps last() valid from the first character on; an empty value
    // gives one empty item, which addPlace() drops. `a\,b,c` gives "a,b" and "c". A "\" before
    // anything but a comma stays in the item, and setOptions() leaves "\," whole so that it can be
    // told apart here.
    QStringList items{QString()};
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size() && value[i + 1] == u',')
            items.last() += value[++i];
        else if (value[i] == u',')
            items.append(QString());
        else
            items.last() += value[i];
    }
    return items;
}

// The file viminfo's or shada's "n" flag names: the rest of the value after it, as it comes last.
std::optional<QString> flaggedFile(QStringView value)
{
    for (qsizetype start = 0; start < value.size();) {
        // Only the first character after a comma is tested, so an "n" inside another flag does not
        // count. In `'100,<50,n~/.info` the starts are 0, 5 and 9, and the file is "~/.info"; any
        // later comma belongs to the file's name.
        if (value[start] == u'n')
            return value.sliced(start + 1).toString();
        const qsizetype comma = value.indexOf(u',', start);
        if (comma < 0)
            break;
        start = comma + 1;
    }
    return std::nullopt;
}

// Whether a value with parts that cannot be told begins with a folder of its own: absolute, and
// neither the root nor the home, so that what it may name lies below that folder.
bool hasToldFolder(const QString& value, const ShellStartupText::Variables& environment)
{
    // Takes the last "/" before the first unknown part: "/srv/vim/" and an unknown part give the
    // folder "/srv/vim". With the "/" at 0 (the root) or missing, the folder stays empty and the
    // test below fails.
    const qsizetype slash = value.lastIndexOf(u'/', value.indexOf(SettingsValue::unknown));
    const QString folder = slash > 0 ? QDir::cleanPath(value.left(slash)) : QString();
    return folder.startsWith(u'/') && folder != QDir::cleanPath(environment.value(QStringLiteral("HOME")));
}

void addPlace(Keeps keeps, const QString& option, QStringView named, const ShellStartupText::Variables& environment,
              EditorSettingsText::Found& found)
{
    QString path = named.toString();
    // "dir//" and "dir\\" ask for files named after their whole path; the folder is the same.
    while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\')))
        path.chop(1);
    if (path.isEmpty() || path == QLatin1String("NONE"))
        return;
    const std::optional<QString> expanded = EditorOptionText::expandedPath(path, environment);
    if (!expanded)
        return; // beside the files edited, wherever they are: known by their own format
    // A known path passes at once; one with unknown parts needs a told last part or a told folder.
    // Otherwise only the option's name is kept, so that the caller learns the search is
    // incomplete.
    if (!SettingsValue::isKnown(*expanded) && !SettingsValue::namesFile(*expanded) && !hasToldFolder(*expanded, environment)) {
        found.unfollowed.append(option);
        return;
    }
    // A path that begins with an unknown part is kept as it stands, since only an absolute one is
    // cleaned.
    found.places.push_back({keeps, expanded->startsWith(u'/') ? QDir::cleanPath(*expanded) : *expanded});
}

} // namespace

namespace EditorOptionText {

// Matches whole names, case included. Either spelling returns the long name, so `found.unfollowed`
// reads the same for "udir" and "undodir".
std::optional<Option> optionNamed(QStringView name)
{
    for (const NamedEditorOption& row : namedEditorOptions) {
        if (name == QLatin1String(row.name) || name == QLatin1String(row.shortName)) {
            return Option{row.keeps, QLatin1String(row.name), row.flags, row.list};
        }
    }
    return std::nullopt;
}

void addPlaces(const Option& option, QStringView value, const ShellStartupText::Variables& environment,
               EditorSettingsText::Found& found)
{
    if (option.flags) {
        if (const std::optional<QString> file = flaggedFile(value))
            addPlace(option.keeps, option.name, *file, environment, found);
    } else if (option.list) {
        for (const QString& item : editorListItems(value))
            addPlace(option.keeps, option.name, item, environment, found);
    } else {
        addPlace(option.keeps, option.name, value, environment, found);
    }
}

std::optional<QString> expandedPath(QStringView path, const ShellStartupText::Variables& environment)
{
    QString out;
    qsizetype i = 0;
    if (path == u"~" || path.startsWith(u"~/")) {
        out = environment.value(QStringLiteral("HOME"));
        i = 1;
    }
    while (i < path.size()) {
        if (path[i] != u'$') {
            out += path[i++];
            continue;
        }
        const bool braced = i + 1 < path.size() && path[i + 1] == u'{';
        // `end` runs from the name's first character to just past its last: for "${HOME}/u" from 2
        // to 6, and reading goes on at 7, past the "}". A variable's value is copied without being
        // expanded again.
        qsizetype end = i + (braced ? 2 : 1);
        while (end < path.size() && (path[end].isLetterOrNumber() || path[end] == u'_'))
            ++end;
        const QString name = path.sliced(i + (braced ? 2 : 1), end - i - (braced ? 2 : 1)).toString();
        if (braced && (end >= path.size() || path[end] != u'}'))
            return std::nullopt;
        const auto value = environment.constFind(name);
        if (name.isEmpty()) {
            out += path[i++]; // a "$" of no variable stands for itself
            continue;
        }
        if (value == environment.constEnd())
            SettingsValue::appendUnknown(out);
        else
            out += *value;
        i = end + (braced ? 1 : 0);
    }
    // Tested on the result, not on the path given, because a variable may supply the leading "/".
    // "~name/x" is not expanded above and so gives none.
    if (!out.startsWith(u'/') && !out.startsWith(SettingsValue::unknown))
        return std::nullopt;
    return out;
}

std::optional<QString> standardPath(QStringView kind, const ShellStartupText::Variables& environment)
{
    const char* variable = kind == u"config" ? "XDG_CONFIG_HOME"
        : kind == u"data"                     ? "XDG_DATA_HOME"
        : kind == u"state"                    ? "XDG_STATE_HOME"
        : kind == u"cache"                    ? "XDG_CACHE_HOME"
                                              : nullptr;
    if (variable == nullptr)
        return std::nullopt;
    const QString base = environment.value(QLatin1String(variable));
    // There is no fallback to a folder below HOME: an unset variable reads as empty and gives
    // none, so the caller must put the XDG folders in the environment.
    if (!base.startsWith(u'/'))
        return std::nullopt;
    return base + QLatin1String("/nvim");
}

bool spend(ShellStartupText::Budget& budget, qsizetype characters)
{
    // Spending down to exactly 0 still succeeds; with 10 left, 10 passes and 1 more exhausts the
    // budget. After that the count is no longer touched.
    if (!budget.exhausted && (budget.output -= characters) < 0)
        budget.exhausted = true;
    return !budget.exhausted;
}

bool spendCommand(ShellStartupText::Budget& budget)
{
    if (!budget.exhausted && --budget.commands < 0)
        budget.exhausted = true;
    return !budget.exhausted;
}

bool appendWithin(QString& value, QStringView more, ShellStartupText::Budget& budget)
{
    // Checked before appending, so a value past the limit is left unchanged and nothing is spent.
    // Callers tell the two failures apart by `budget.exhausted`.
    if (value.size() + more.size() > ShellStartupText::valueLimit)
        return false;
    value += more;
    // Charges the whole value rather than the part added: three appends of 10 characters to an
    // empty value cost 10 + 20 + 30 = 60, which bounds long chains of small pieces.
    return spend(budget, value.size());
}

QStringList globbed(const QString& pattern, const Reading& reading)
{
    if (!reading.folderEntries)
        return {};
    // `making` works on a copy of the characters left, while commands are taken from the budget
    // directly. The copy is written back after the glob, so a listing that spent `budget.output`
    // itself would have its charge overwritten.
    ShellWordList::Making making{reading.budget.output, ShellStartupText::valueLimit, false};
    const ShellWordList::FolderEntries listed = [&](const QString& folder) {
        if (!spendCommand(reading.budget))
            return QStringList();
        QStringList names = reading.folderEntries(folder);
        for (const QString& name : names)
            making.characters -= name.size();
        return making.spent() ? QStringList() : names;
    };
    QString glob = pattern;
    glob.replace(SettingsValue::unknown, u'*');
    const QStringList paths = ShellWordList::globbed(glob, listed, making);
    reading.budget.output = making.characters;
    if (making.spent())
        reading.budget.exhausted = true;
    // A list cut off by the budget is dropped whole, so that a partial match is not taken for the
    // full one.
    return reading.budget.exhausted ? QStringList() : paths;
}

// Appends in order and keeps duplicates. A list added to Found needs its line here too, or what
// nested readings put in it is lost.
void merge(EditorSettingsText::Found& found, EditorSettingsText::Found more)
{
    found.places.insert(found.places.end(), more.places.begin(), more.places.end());
    found.sourced += more.sourced;
    found.modules += more.modules;
    found.runtime += more.runtime;
    found.unfollowed += more.unfollowed;
}

} // namespace EditorOptionText
