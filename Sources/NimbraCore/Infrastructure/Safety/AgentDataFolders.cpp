/*
 * Holds fixed tables of folder names, each built on the first call of its function and kept until
 * the process ends. Callers get references to these shared constants, and C++ makes the first
 * construction happen once even when threads race for it.
 */
#include "NimbraCore/Infrastructure/Safety/AgentDataFolders.h"

#include "NimbraCore/Infrastructure/Safety/SafetyRuleSupport.h"

namespace AgentDataFolders {

using SafetyRuleSupport::makeList;
using SafetyRuleSupport::makeSet;

const QSet<QString>& antigravityFlavors()
{
    static const QSet<QString> table = makeSet({"antigravity-cli", "antigravity", "antigravity-ide"});
    return table;
}

const QSet<QString>& antigravityAgedFolders()
{
    static const QSet<QString> table = makeSet({"brain", "conversations", "annotations", "implicit"});
    return table;
}

const QStringList& antigravitySimpleFolders()
{
    static const QStringList table = makeList({"log", "crashes", "cache", "scratch"});
    return table;
}

const QSet<QString>& antigravitySimpleSet()
{
    // Built from the ordered list, so a folder added there is in this set too. Both iterators
    // belong to the one static list, as the function returns a reference.
    static const QSet<QString> table(antigravitySimpleFolders().begin(), antigravitySimpleFolders().end());
    return table;
}

const QSet<QString>& codexSimpleFolders()
{
    static const QSet<QString> table = makeSet({"cache", "tmp", "backups", "shell_snapshots"});
    return table;
}

const QSet<QString>& claudeProtectedProjectEntries()
{
    // Entries must be written in lower case to be found: CLAUDE.md is looked up as claude.md.
    static const QSet<QString> table = makeSet({"memory", "sessions-index.json", "claude.md"});
    return table;
}

const QSet<QString>& claudeCleanableFolders()
{
    static const QSet<QString> table = makeSet({"file-history", "cache", "paste-cache", "shell-snapshots",
                                                "downloads", "backups", "telemetry"});
    return table;
}

} // namespace AgentDataFolders
