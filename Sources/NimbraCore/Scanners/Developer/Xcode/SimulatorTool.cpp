/*
 * Pairs a way to find xcrun with a way to run it, both injected, so a caller can replace either.
 * The path that locate() gives is what run() expects as its first argument.
 */
#include "NimbraCore/Scanners/Developer/Xcode/SimulatorTool.h"

#include "NimbraCore/Platform/Processes/LoginShellPathResolver.h"

SimulatorTool::SimulatorTool(Locator locate, ProcessRunFunction run)
    : locate_(std::move(locate)), run_(run ? std::move(run) : ProcessRunner::live())
{
}

SimulatorTool SimulatorTool::alongPath(LoginShellPathResolver& resolver, ProcessRunFunction run)
{
    // The resolver is captured by reference and asked on each locate() call, so building the tool
    // does not yet search the PATH.
    return SimulatorTool([&resolver] { return resolver.resolveCLI(QStringLiteral("xcrun")); }, std::move(run));
}

SimulatorTool SimulatorTool::live()
{
    return alongPath(LoginShellPathResolver::shared());
}

std::optional<FileURL> SimulatorTool::locate() const
{
    // An empty locator counts as developer tools that are not installed.
    return locate_ ? locate_() : std::nullopt;
}

ProcessOutput SimulatorTool::run(const FileURL& xcrun, const QStringList& arguments,
                                 std::chrono::duration<double> timeout, std::stop_token stop) const
{
    ProcessRunOptions options;
    options.executableURL = xcrun;
    for (const QString& argument : arguments)
        options.arguments.push_back(argument.toStdString());
    options.timeout = timeout;
    return run_(options, std::move(stop));
}
