#include "NimbraCore/CommandLineTools/CLIToolCommands.h"

namespace {

QString folderOf(const FileURL& executable)
{
    return executable.deletingLastComponent().path();
}

QMap<QString, QString> pathFirst(const QStringList& folders, const QString& loginPath)
{
    return {{QStringLiteral("PATH"), (folders + QStringList{loginPath}).join(QLatin1Char(':'))}};
}

CLIToolInvocation npmInvocation(const FileURL& npm, QStringList arguments, const QString& loginPath)
{
    return {npm, std::move(arguments), pathFirst({folderOf(npm)}, loginPath), CLIToolCommands::npmRemovedKeys(),
            CLIToolCommands::nodeManagerTimeout};
}

// One argument, so a prefix that looks like an option stays a path.
QString npmPrefixArgument(const FileURL& prefix)
{
    return QStringLiteral("--prefix=") + prefix.path();
}

// pnpm looks for its global bin folder on PATH: PNPM_HOME/bin for newer releases, PNPM_HOME itself
// for older ones, so both lead.
CLIToolInvocation pnpmRemoval(const CLIToolRecord& record, const CLIToolLocations& locations,
                              const QString& loginPath)
{
    const QString home = locations.pnpmHome.path();
    auto environment = pathFirst({home + QStringLiteral("/bin"), home, folderOf(record.managerExecutable)}, loginPath);
    environment.insert(QStringLiteral("PNPM_HOME"), home);
    environment.insert(QStringLiteral("COREPACK_ENABLE_DOWNLOAD_PROMPT"), QStringLiteral("0"));
    return {record.managerExecutable, {QStringLiteral("remove"), QStringLiteral("-g"), record.name},
            std::move(environment), {}, CLIToolCommands::nodeManagerTimeout};
}

std::vector<std::string> nativeList(const QStringList& texts)
{
    std::vector<std::string> native;
    native.reserve(size_t(texts.size()));
    for (const QString& text : texts)
        native.push_back(text.toStdString());
    return native;
}

} // namespace

namespace CLIToolCommands {

const QMap<QString, QString>& brewEnvironment()
{
    static const QMap<QString, QString> values = {{QStringLiteral("HOMEBREW_NO_AUTO_UPDATE"), QStringLiteral("1")},
                                                  {QStringLiteral("HOMEBREW_NO_ENV_HINTS"), QStringLiteral("1")},
                                                  {QStringLiteral("HOMEBREW_NO_AUTOREMOVE"), QStringLiteral("1")}};
    return values;
}

const QStringList& npmRemovedKeys()
{
    static const QStringList keys = {QStringLiteral("NPM_CONFIG_PREFIX"), QStringLiteral("npm_config_prefix")};
    return keys;
}

CLIToolInvocation brewListInvocation(const FileURL& brew)
{
    return {brew, {QStringLiteral("info"), QStringLiteral("--json=v2"), QStringLiteral("--installed")},
            brewEnvironment(), {}, brewTimeout};
}

CLIToolInvocation brewPrefixInvocation(const FileURL& brew)
{
    return {brew, {QStringLiteral("--prefix")}, brewEnvironment(), {}, brewPrefixTimeout};
}

CLIToolInvocation npmRootInvocation(const FileURL& npm, const QString& loginPath)
{
    return npmInvocation(npm, {QStringLiteral("root"), QStringLiteral("-g")}, loginPath);
}

CLIToolInvocation npmSharedRootInvocation(const FileURL& npm, const QString& loginPath)
{
    return npmInvocation(npm, {QStringLiteral("root"), QStringLiteral("-g"), QStringLiteral("--userconfig=/dev/null")},
                         loginPath);
}

CLIToolInvocation npmListInvocation(const FileURL& npm, const FileURL& prefix, const QString& loginPath)
{
    return npmInvocation(npm, {QStringLiteral("ls"), QStringLiteral("-g"), QStringLiteral("--depth=0"),
                               QStringLiteral("--json"), npmPrefixArgument(prefix)},
                         loginPath);
}

CLIToolInvocation uninstallInvocation(const CLIToolRecord& record, const CLIToolLocations& locations,
                                      const QString& loginPath)
{
    const FileURL& executable = record.managerExecutable;
    switch (record.manager) {
    case CLIToolManager::brew:
        return {executable, {QStringLiteral("uninstall"), QStringLiteral("--formula"), record.name},
                brewEnvironment(), {}, brewTimeout};
    case CLIToolManager::npm: {
        QStringList arguments{QStringLiteral("uninstall"), QStringLiteral("-g")};
        if (!record.managerPrefix.isEmpty())
            arguments << npmPrefixArgument(record.managerPrefix);
        return npmInvocation(executable, arguments << record.name, loginPath);
    }
    case CLIToolManager::pnpm:
        return pnpmRemoval(record, locations, loginPath);
    case CLIToolManager::bun:
        break;
    }
    return {executable, {QStringLiteral("remove"), QStringLiteral("-g"), record.name},
            pathFirst({folderOf(executable)}, loginPath), {}, nodeManagerTimeout};
}

QString displayCommand(const CLIToolRecord& record)
{
    const CLIToolInvocation invocation = uninstallInvocation(record, CLIToolLocations::live(), QString());
    return (QStringList{invocation.executable.lastComponent()} + invocation.arguments).join(QLatin1Char(' '));
}

CLIToolRunner liveRunner(ProcessRunFunction run)
{
    if (!run)
        run = ProcessRunner::live();
    return [run = std::move(run)](const CLIToolInvocation& invocation, std::stop_token stop) {
        ProcessRunOptions options;
        options.executableURL = invocation.executable;
        options.arguments = nativeList(invocation.arguments);
        ProcessEnvironment environment;
        for (auto it = invocation.environment.cbegin(); it != invocation.environment.cend(); ++it)
            environment[it.key().toStdString()] = it.value().toStdString();
        options.environment = std::move(environment);
        options.injectLoginPath = true;
        options.timeout = invocation.timeout;
        options.removingEnvironmentKeys = nativeList(invocation.removedEnvironmentKeys);
        return run(options, std::move(stop));
    };
}

} // namespace CLIToolCommands
