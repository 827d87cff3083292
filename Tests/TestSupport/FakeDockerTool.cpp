/*
 * Puts shell scripts for docker and systemctl into a fixture folder and communicates with them
 * through files alone. A test leaves answer files, the docker script picks one per call, and the
 * logs are read back as lists of lines. The constructor must have written the scripts before
 * anything runs, and an answer must be in place before the call it concerns. dependencies() then
 * builds the live code around these scripts.
 */
#include "TestSupport/FakeDockerTool.h"

#include <QFile>

#include <csignal>
#include <cerrno>

namespace {

// Quoting keeps the shell from splitting or expanding the path, which must hold no single quote
// itself.
std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}

// Answers are looked up from the most specific base name to the least: context and call, context,
// call, command.
std::string dockerScript(const std::string& dir)
{
    // Calls are logged before their arguments are checked, so refused ones show up too. Counting
    // is per context and command from 1: the second info in context a looks for a.info.2, a.info,
    // info.2, then info, and the .code file alone decides whether an answer exists. The .sh file
    // is sourced, so it can use $dir or $n. A hanging call notes its process number before exec,
    // which keeps that number for sleep. Without an answer, image-inspect turns repo:tag@sha256:ab
    // into repo@sha256:ab.
    return "#!/bin/sh\n"
           "dir=" + quoted(dir) + "\n"
           "printf '%s\\n' \"$*\" >> \"$dir/calls\"\n"
           "printf 'context=%s host=%s path=%s\\n' \"${DOCKER_CONTEXT-unset}\" \"${DOCKER_HOST-unset}\" \"$PATH\" >> \"$dir/env\"\n"
           "[ \"$1\" = --context ] || exit 65\n"
           "ctx=\"$2\"; shift 2\n"
           "case \"$*\" in\n"
           "  'info --format {{.ServerVersion}}') key=info ;;\n"
           "  'volume ls -q') key=volumes ;;\n"
           "  'system prune -af') key=system-prune ;;\n"
           "  'builder prune -af') key=builder-prune ;;\n"
           "  'system df --format {{json .}}') key=df ;;\n"
           "  'image inspect --format {{json .RepoDigests}} '*) key=image-inspect ;;\n"
           "  'pull '*) key=pull ;;\n"
           "  'run '*) key=fstrim ;;\n"
           "  'rm -f '*) key=rm ;;\n"
           "  'rmi '*) key=rmi ;;\n"
           "  *) echo \"unknown command: $*\" >&2; exit 64 ;;\n"
           "esac\n"
           "counter=\"$dir/count.$ctx.$key\"\n"
           "n=$(( $(cat \"$counter\" 2>/dev/null || echo 0) + 1 ))\n"
           "echo $n > \"$counter\"\n"
           "base=''\n"
           "for b in \"$ctx.$key.$n\" \"$ctx.$key\" \"$key.$n\" \"$key\"; do\n"
           "  if [ -e \"$dir/answers/$b.code\" ]; then base=\"$dir/answers/$b\"; break; fi\n"
           "done\n"
           "if [ -z \"$base\" ]; then\n"
           "  for last; do :; done\n"
           "  [ \"$key\" = image-inspect ] && printf '[\"%s@%s\"]\\n' \"${last%%[:@]*}\" \"${last#*@}\"\n"
           "  exit 0\n"
           "fi\n"
           "[ -e \"$base.sh\" ] && . \"$base.sh\"\n"
           "[ -e \"$base.out\" ] && cat \"$base.out\"\n"
           "[ -e \"$base.err\" ] && cat \"$base.err\" >&2\n"
           "if [ -e \"$base.hang\" ]; then echo $$ > \"$dir/pid.$key\"; exec sleep 600; fi\n"
           "exit $(cat \"$base.code\")\n";
}

std::string systemctlScript(const std::string& dir)
{
    return "#!/bin/sh\nprintf '%s\\n' \"$*\" >> " + quoted(dir + "/systemctl.log") + "\nexit 0\n";
}

} // namespace

FakeDockerTool::FakeDockerTool(FixtureHome& fixture, const QString& folder) : fixture_(fixture), folder_(folder)
{
    const std::string dir = fixture_.native(folder_);
    fixture_.fileWithContents(folder_ + QStringLiteral("/bin/docker"), dockerScript(dir));
    // The file was created without execute permission and could not be started as a program
    // without this step.
    fixture_.setMode(folder_ + QStringLiteral("/bin/docker"), 0755);
    fixture_.fileWithContents(folder_ + QStringLiteral("/systemctl"), systemctlScript(dir));
    fixture_.setMode(folder_ + QStringLiteral("/systemctl"), 0755);
    fixture_.folder(folder_ + QStringLiteral("/answers"));
}

FileURL FakeDockerTool::executable() const
{
    return fixture_.url(folder_ + QStringLiteral("/bin/docker"));
}

void FakeDockerTool::answer(const QString& command, const Answer& answer, const QString& context, int call)
{
    QString base = command;
    if (!context.isEmpty())
        base = context + QLatin1Char('.') + base;
    // Counting starts at 1, so 0 stands for every call; info with context a and call 2 gives
    // a.info.2.
    if (call > 0)
        base += QLatin1Char('.') + QString::number(call);
    const QString prefix = folder_ + QStringLiteral("/answers/") + base;
    fixture_.fileWithContents(prefix + QStringLiteral(".out"), answer.out);
    fixture_.fileWithContents(prefix + QStringLiteral(".err"), answer.err);
    if (!answer.action.empty())
        fixture_.fileWithContents(prefix + QStringLiteral(".sh"), answer.action + "\n");
    if (answer.hang)
        fixture_.fileWithContents(prefix + QStringLiteral(".hang"), "");
    // Written last because the script takes an answer as present once .code exists; its other
    // parts are then in place.
    fixture_.fileWithContents(prefix + QStringLiteral(".code"), std::to_string(answer.exitCode));
}

void FakeDockerTool::daemonAnswers(const QString& context)
{
    answer(QStringLiteral("info"), {0, "27.3.1\n", ""}, context);
}

QStringList FakeDockerTool::linesOf(const char* name) const
{
    QFile file(fixture_.path() + QLatin1Char('/') + folder_ + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList FakeDockerTool::calls() const
{
    return linesOf("calls");
}

QStringList FakeDockerTool::environments() const
{
    return linesOf("env");
}

QStringList FakeDockerTool::systemctlCalls() const
{
    return linesOf("systemctl.log");
}

std::optional<pid_t> FakeDockerTool::hungProcess(const QString& command) const
{
    const QStringList pid = linesOf(("pid." + command.toStdString()).c_str());
    if (pid.isEmpty())
        return std::nullopt;
    return pid_t(pid.front().toInt());
}

QString FakeDockerTool::loginPath() const
{
    return fixture_.path() + QLatin1Char('/') + folder_ + QStringLiteral("/bin:/usr/bin:/bin");
}

DockerCleanupDependencies FakeDockerTool::dependencies(ProcessEnvironment environment,
                                                       std::function<QSet<QString>()> running) const
{
    const QString path = loginPath();
    DockerCleanupDependencies::LiveOptions options;
    // The lambdas hold copies of the paths, so they do not depend on this object's lifetime, only
    // on the fixture's files.
    options.resolveDocker = DockerCleanupDependencies::dockerResolver(
        [docker = executable()](const QString& name) {
            return name == QLatin1String("docker") ? std::optional<FileURL>(docker) : std::nullopt;
        },
        {});
    options.runProcess = [path](const ProcessRunOptions& run, std::stop_token stop) {
        return ProcessRunner::run(run, std::move(stop), [path] { return path; });
    };
    options.environment = std::move(environment);
    options.systemctl = fixture_.url(folder_ + QStringLiteral("/systemctl"));
    // Calling an empty std::function throws, so a missing one is replaced by one that reports
    // nothing running.
    options.runningExecutablePaths = running ? std::move(running) : [] { return QSet<QString>(); };
    return DockerCleanupDependencies::live(std::move(options));
}

bool processEnded(pid_t pid)
{
    // Signal 0 only probes for the process; an error other than ESRCH, such as EPERM, means it
    // still exists.
    if (::kill(pid, 0) != 0)
        return errno == ESRCH;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The command name may itself contain a parenthesis, so the last one is taken. In "123 (sleep)
    // Z 1" it is at index 10, and the state letter follows two places on, at 12.
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.size() > close + 2 && text.at(close + 2) == 'Z';
}
