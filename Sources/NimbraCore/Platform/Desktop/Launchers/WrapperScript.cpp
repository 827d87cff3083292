/*
 * Turns a script file into the programs it starts, in steps that each feed the next. The first
 * line decides whether a shell reads the script, and the lines after it go to
 * LauncherProgramResolver as one "sh -c" command. A file that cannot be read or names no shell
 * ends this early with no value.
 */
#include "NimbraCore/Platform/Desktop/Launchers/WrapperScript.h"

#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"

#include <QRegularExpression>

namespace WrapperScript {

QString interpreterOf(const QByteArray& head)
{
    if (!head.startsWith("#!"))
        return {};
    const qsizetype end = head.indexOf('\n');
    // The length leaves out the two characters of "#!": in "#!/bin/sh" the newline stands at 9, so
    // 7 characters remain, "/bin/sh".
    const QStringList words =
        QString::fromUtf8(head.mid(2, end < 0 ? -1 : end - 2)).split(QRegularExpression(QStringLiteral("[ \t]+")), Qt::SkipEmptyParts);
    qsizetype at = 0;
    if (at < words.size() && words.at(at).section(u'/', -1) == QLatin1String("env")) {
        // env's own options and settings come before the program it runs.
        for (++at; at < words.size() && (words.at(at).startsWith(u'-') || words.at(at).contains(u'=')); ++at) {
        }
    }
    return at < words.size() ? words.at(at).section(u'/', -1) : QString();
}

std::optional<QString> shellLines(const QByteArray& script)
{
    const QString interpreter = interpreterOf(script);
    if (interpreter.isEmpty() || !LauncherProgramResolver::isShellName(interpreter))
        return std::nullopt;
    const qsizetype end = script.indexOf('\n');
    // A shell script with nothing after its first line gives an empty string, which differs from
    // nullopt, no shell script.
    return end < 0 ? QString() : QString::fromUtf8(script.mid(end + 1));
}

std::vector<LauncherProgramResolver::Program>
programsOf(const LauncherProgramResolver& resolver, const QString& lines, const FileURL& script, const QStringList& arguments)
{
    // sh takes the word after the lines as "$0", so without the path the first argument would be
    // lost to it.
    QStringList command{QStringLiteral("sh"), QStringLiteral("-c"), lines, script.path()};
    command.append(arguments);
    return resolver.programs(command);
}

std::optional<std::vector<LauncherProgramResolver::Program>>
programs(const LauncherProgramResolver& resolver, const FileURL& file, const QStringList& arguments)
{
    const auto text = BoundedFileReader::read(file, largestScript, nullptr, RegularFile::Links::followed);
    const auto lines = text ? shellLines(*text) : std::nullopt;
    if (!lines)
        return std::nullopt;
    return programsOf(resolver, *lines, file, arguments);
}

} // namespace WrapperScript
