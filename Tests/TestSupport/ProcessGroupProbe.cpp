#include "TestSupport/ProcessGroupProbe.h"

#include <QDir>
#include <QFile>

#include <fstream>
#include <thread>

namespace ProcessGroupProbe {

namespace {

template <class Condition>
bool waitFor(std::chrono::milliseconds limit, Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace

std::vector<pid_t> liveMembers(pid_t group)
{
    std::vector<pid_t> members;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const pid_t pid = name.toInt(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/") + name + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // After the command name in parentheses: state, parent, group.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[2].toInt() == group && fields[0] != "Z")
            members.push_back(pid);
    }
    return members;
}

bool groupEnds(pid_t group, std::chrono::milliseconds limit)
{
    return group > 0 && waitFor(limit, [group] { return liveMembers(group).empty(); });
}

pid_t readPid(const FileURL& file)
{
    std::ifstream in(file.native());
    pid_t pid = 0;
    in >> pid;
    return pid;
}

std::string waitingToolScript(const FileURL& pidFile)
{
    const std::string path = pidFile.native();
    return "#!/bin/sh\necho $$ > '" + path + ".part' && mv '" + path + ".part' '" + path +
           "'\nsleep 600 &\nsleep 600\n";
}

} // namespace ProcessGroupProbe
