/*
 * Builds docker argument lists and checks the few values the cleanup depends on. The builders
 * append a subcommand to contextArguments(), which keeps the global --context option ahead of it,
 * where docker expects it. The trim commands share the desktop context, so the image that is
 * inspected, pulled, run and removed belongs to one daemon. pinnedDigest() yields the digest that
 * repositoryDigestsHold() then looks for in the inspection output.
 */
#include "NimbraCore/Scanners/Containers/DockerCommands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

namespace {

QString desktop()
{
    return QString::fromLatin1(DockerCommands::dockerDesktopContext);
}

} // namespace

namespace DockerCommands {

QStringList contextArguments(const QString& context)
{
    return {QStringLiteral("--context"), context};
}

QStringList infoArguments(const QString& context)
{
    return contextArguments(context) << QStringLiteral("info") << QStringLiteral("--format")
                                     << QStringLiteral("{{.ServerVersion}}");
}

QStringList volumeListArguments(const QString& context)
{
    return contextArguments(context) << QStringLiteral("volume") << QStringLiteral("ls") << QStringLiteral("-q");
}

QStringList systemPruneArguments(const QString& context)
{
    // The -f skips the confirmation question, which a run without a terminal could not answer; -a
    // takes every unused image, not just untagged ones. Adding --volumes here would let the prune
    // delete user data.
    return contextArguments(context) << QStringLiteral("system") << QStringLiteral("prune") << QStringLiteral("-af");
}

QStringList builderPruneArguments(const QString& context)
{
    return contextArguments(context) << QStringLiteral("builder") << QStringLiteral("prune") << QStringLiteral("-af");
}

QStringList diskUsageArguments(const QString& context)
{
    return contextArguments(context) << QStringLiteral("system") << QStringLiteral("df") << QStringLiteral("--format")
                                     << QStringLiteral("{{json .}}");
}

QStringList imageInspectArguments(const QString& image)
{
    return contextArguments(desktop()) << QStringLiteral("image") << QStringLiteral("inspect") << QStringLiteral("--format")
                                       << QStringLiteral("{{json .RepoDigests}}") << image;
}

QStringList pullArguments(const QString& image)
{
    return contextArguments(desktop()) << QStringLiteral("pull") << image;
}

QStringList fstrimArguments(const QString& containerName, const QString& image)
{
    // With --pid=host, process 1 is the virtual machine's own first process, and nsenter joins its
    // mount, UTS, network and IPC namespaces, so fstrim sees that machine's mounts instead of the
    // container's. Docker options must stand before the image; what follows it is the command run
    // inside.
    return contextArguments(desktop())
           << QStringList{QStringLiteral("run"), QStringLiteral("--rm"), QStringLiteral("--pull=never"),
                          QStringLiteral("--privileged"), QStringLiteral("--pid=host"), QStringLiteral("--name"),
                          containerName, image, QStringLiteral("nsenter"), QStringLiteral("-t"), QStringLiteral("1"),
                          QStringLiteral("-m"), QStringLiteral("-u"), QStringLiteral("-n"), QStringLiteral("-i"),
                          QStringLiteral("fstrim"), QStringLiteral("-av")};
}

QStringList removeContainerArguments(const QString& containerName)
{
    // The -f also removes a container that is still running, such as one left behind when its
    // docker client was stopped; --rm alone does not cover that.
    return contextArguments(desktop()) << QStringLiteral("rm") << QStringLiteral("-f") << containerName;
}

QStringList removeImageArguments(const QString& image)
{
    return contextArguments(desktop()) << QStringLiteral("rmi") << image;
}

std::optional<QString> pinnedDigest(const QString& image)
{
    // The first character cannot be a dash, so an accepted reference cannot be read as a docker
    // option. Anchoring rejects text before or after it, and upper-case hex digits do not match.
    static const QRegularExpression pinned(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z0-9][A-Za-z0-9._/:-]{0,254}@(sha256:[0-9a-f]{64})")));
    const QRegularExpressionMatch match = pinned.match(image);
    return match.hasMatch() ? std::optional(match.captured(1)) : std::nullopt;
}

bool repositoryDigestsHold(const QString& inspectOutput, const QString& digest)
{
    // Output that is not a JSON list gives an empty array, so the answer is false.
    const QJsonDocument document = QJsonDocument::fromJson(inspectOutput.trimmed().toUtf8());
    // The leading "@" makes the whole digest part match, not just the tail of a longer one.
    const QString ending = QLatin1Char('@') + digest;
    for (const QJsonValue& entry : document.array()) {
        if (entry.isString() && entry.toString().endsWith(ending))
            return true;
    }
    return false;
}

QString makeFstrimContainerName()
{
    return QStringLiteral("nimbra-fstrim-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

bool isHostOverridden(const ProcessEnvironment& environment)
{
    const auto host = environment.find("DOCKER_HOST");
    // An empty DOCKER_HOST counts as not set.
    return host != environment.end() && !host->second.empty();
}

} // namespace DockerCommands
