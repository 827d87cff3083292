#include "NimbraCore/Scanners/DockerCommands.h"

#include <QUuid>

namespace {

QString desktop()
{
    return QString::fromLatin1(DockerCommands::dockerDesktopContext);
}

QString alpine()
{
    return QString::fromLatin1(DockerCommands::alpineImage);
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

QStringList imageInspectArguments()
{
    return contextArguments(desktop()) << QStringLiteral("image") << QStringLiteral("inspect") << alpine();
}

QStringList pullArguments()
{
    return contextArguments(desktop()) << QStringLiteral("pull") << alpine();
}

QStringList fstrimArguments(const QString& containerName)
{
    return contextArguments(desktop())
           << QStringList{QStringLiteral("run"), QStringLiteral("--rm"), QStringLiteral("--pull=never"),
                          QStringLiteral("--privileged"), QStringLiteral("--pid=host"), QStringLiteral("--name"),
                          containerName, alpine(), QStringLiteral("nsenter"), QStringLiteral("-t"), QStringLiteral("1"),
                          QStringLiteral("-m"), QStringLiteral("-u"), QStringLiteral("-n"), QStringLiteral("-i"),
                          QStringLiteral("fstrim"), QStringLiteral("-av")};
}

QStringList removeContainerArguments(const QString& containerName)
{
    return contextArguments(desktop()) << QStringLiteral("rm") << QStringLiteral("-f") << containerName;
}

QStringList removeImageArguments()
{
    return contextArguments(desktop()) << QStringLiteral("rmi") << alpine();
}

QString makeFstrimContainerName()
{
    return QStringLiteral("nimbra-fstrim-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

bool isHostOverridden(const ProcessEnvironment& environment)
{
    const auto host = environment.find("DOCKER_HOST");
    return host != environment.end() && !host->second.empty();
}

} // namespace DockerCommands
