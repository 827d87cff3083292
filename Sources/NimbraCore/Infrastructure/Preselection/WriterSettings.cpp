/*
 * Gathers, for each entry of the built-in catalogue, the absolute paths its settings files give
 * their keys. read() builds one table of known variables, then hands the text of each settings
 * file it could read to keyValues(), which splits it by its syntax and turns each value into a
 * path through pathOf() and withVariables(). A value that cannot be resolved whole is dropped
 * there and reaches no list. Results share their entry's index in the catalogue.
 */
#include "NimbraCore/Infrastructure/Preselection/WriterSettings.h"

#include "NimbraCore/Infrastructure/Preselection/WriterCatalogue.h"
#include "NimbraCore/Infrastructure/Preselection/WriterPlaces.h"
#include "NimbraCore/Infrastructure/Preselection/WriterSettingsSyntax.h"
#include "NimbraCore/Platform/Desktop/Settings/SettingsFiles.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace {

bool isNameCharacter(QChar c)
{
    return c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The value with its variables put in; none where one is not known (or is written in a form not
// followed here, or unbraced where only "${NAME}" is put in).
std::optional<QString> withVariables(const QString& value, const QHash<QString, QString>& known, bool bracedOnly)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'$') {
            out.append(value[i]);
            continue;
        }
        const bool braced = i + 1 < value.size() && value[i + 1] == u'{';
        qsizetype end = i + (braced ? 2 : 1);
        while (end < value.size() && isNameCharacter(value[end]))
            ++end;
        const QString name = value.mid(i + (braced ? 2 : 1), end - i - (braced ? 2 : 1));
        // One unknown part gives up the whole value, since a path with a gap would name another
        // place. "$$" ends here by its empty name, "${A:-b}" because the name stops at ":" and not
        // at "}".
        if ((bracedOnly && !braced) || name.isEmpty() || (braced && (end >= value.size() || value[end] != u'}'))
            || !known.contains(name))
            return std::nullopt;
        out.append(known.value(name));
        // Stops on the last character consumed, as the loop steps on: for "$HOME/x" i becomes 4
        // and "/" is read next; for "${HOME}/x" it becomes 6, the "}".
        i = braced ? end : end - 1;
    }
    return out;
}

// The path a value names, with what its program puts in (`expands`); none where it is not told whole.
std::optional<QString> pathOf(QString value, const WriterCatalogue::Expands& expands, const QString& home,
                              const QString& folder, const QHash<QString, QString>& known)
{
    if (expands.fileFolder && (value == u"~~" || value.startsWith(u"~~/")))
        value = folder + value.mid(2);
    else if (expands.home && (value == u"~" || value.startsWith(u"~/")))
        value = home + value.mid(1);
    // Must come before the variables are put in: a "." is no name character, so "${user.home}"
    // would be refused there. "${env.M2}/repo" becomes "${M2}/repo" and is then looked up.
    if (expands.javaProperties)
        value.replace(QStringLiteral("${user.home}"), home).replace(QStringLiteral("${env."), QStringLiteral("${"));
    const std::optional<QString> told = expands.variables ? withVariables(value, known, expands.bracedVariablesOnly) : value;
    // An empty value is kept out, or it would name the settings file's own folder.
    if (told && !told->isEmpty() && !told->startsWith(u'/') && expands.relative)
        return QDir::cleanPath(folder + u'/' + *told);
    if (!told || !told->startsWith(u'/'))
        return std::nullopt;
    // Cleaned by text alone, so "/a/./b/" and "/a/b" compare equal where duplicates are sought.
    return QDir::cleanPath(*told);
}

} // namespace

QHash<QString, QStringList> WriterSettings::keyValues(const QString& text, const WriterCatalogue::SettingsFile& file,
                                                      const QString& home, const QString& folder,
                                                      const QHash<QString, QString>& known)
{
    QHash<QString, QStringList> values;
    for (const WriterSettingsSyntax::Setting& setting : WriterSettingsSyntax::settingsOf(text, file.syntax)) {
        const std::optional<QString> path = pathOf(setting.value, file.expands, home, folder, known);
        if (setting.key.isEmpty() || !path)
            continue;
        // A repeated path moves to the end: a, b, a gives b, a.
        QStringList& list = values[setting.key];
        list.removeAll(*path);
        list.append(*path);
    }
    return values;
}

WriterSettings::Values WriterSettings::read(const PlatformLocations& locations, const QProcessEnvironment& environment,
                                            const QHash<QString, QString>& variables, const FileURL& systemRoot)
{
    const std::vector<WriterCatalogue::Entry>& entries = WriterCatalogue::Catalogue::builtIn().entries();
    Values values(entries.size());
    const QString home = QString::fromStdString(locations.home().native());
    // What a value may name: the startup files' variables, the environment's over them.
    QHash<QString, QString> known = variables;
    for (const QString& name : environment.keys())
        known.insert(name, environment.value(name));
    // Set last, so that "$HOME" and "~" name the same folder whatever the environment says.
    known.insert(QStringLiteral("HOME"), home);
    const SettingsFiles files(home, systemRoot);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        for (const WriterCatalogue::SettingsFile& file : entries[i].settings) {
            for (const std::string& path :
                 WriterPlaces::locationsOf(locations, file.base, file.path, file.movedBy, environment, variables)) {
                const QString named = QString::fromStdString(path);
                const std::optional<QString> text = files.text(named);
                if (!text)
                    continue;
                const QHash<QString, QStringList> found = keyValues(*text, file, home, QFileInfo(named).path(), known);
                for (auto it = found.cbegin(); it != found.cend(); ++it) {
                    QStringList& list = values[i][it.key()];
                    // Across files a path keeps its first position: a, b and then b, c give a, b,
                    // c.
                    for (const QString& value : it.value()) {
                        if (!list.contains(value))
                            list.append(value);
                    }
                }
            }
        }
    }
    return values;
}
