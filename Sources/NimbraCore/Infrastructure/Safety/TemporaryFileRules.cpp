/*
 * Decides from the name alone whether an entry is blocked, testing cheap shape rules first and
 * then exact names, prefixes and the extension.
 */
#include "NimbraCore/Infrastructure/Safety/TemporaryFileRules.h"

#include "NimbraCore/Infrastructure/Safety/SafetyRuleSupport.h"

using namespace SafetyRuleSupport;

namespace TemporaryFileRules {

const QStringList& blockedPrefixes()
{
    static const QStringList table = makeList({"com.apple.", "launchd-", "ssh-", "gpg-", "tmux-", "nimbra-priv-"});
    return table;
}

const QSet<QString>& blockedExactNames()
{
    static const QSet<QString> table = makeSet({"powerlog"});
    return table;
}

const QSet<QString>& blockedExtensions()
{
    static const QSet<QString> table = makeSet({"lock", "pid", "sock"});
    return table;
}

bool isBlockedName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return true;
    // The tables are lower-case, so "SSH-abc" must become "ssh-abc" before it can hit the "ssh-"
    // prefix.
    const QString lowered = name.normalized(QString::NormalizationForm_C).toLower();
    if (blockedExactNames().contains(lowered))
        return true;
    for (const QString& prefix : blockedPrefixes()) {
        if (lowered.startsWith(prefix))
            return true;
    }
    // Just the text after the last dot counts: "app.LOCK" gives "lock" and is blocked, while
    // "app.lock.bak" gives "bak" and is not.
    const qsizetype dot = lowered.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && blockedExtensions().contains(lowered.mid(dot + 1));
}

} // namespace TemporaryFileRules
