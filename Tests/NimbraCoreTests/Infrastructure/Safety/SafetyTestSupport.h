#pragma once

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Models/Cleanup/SafetyViolationError.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// A verdict as one short text, so rule tables can list expectations compactly: "" for no
// objection, the rule code of a blocklistedSegment, or the case name of any other refusal.
inline QString verdictText(const std::optional<SafetyViolationError>& verdict)
{
    if (!verdict)
        return {};
    switch (verdict->kind()) {
    case SafetyViolationError::Case::blocklistedSegment: return verdict->detail();
    case SafetyViolationError::Case::symlinkRejected: return QStringLiteral("symlinkRejected");
    case SafetyViolationError::Case::outsideAllowedRoots: return QStringLiteral("outsideAllowedRoots");
    case SafetyViolationError::Case::protectedSystemPath: return QStringLiteral("protectedSystemPath");
    case SafetyViolationError::Case::activeProcessLock: return QStringLiteral("activeProcessLock");
    case SafetyViolationError::Case::unresolvedPath: return QStringLiteral("unresolvedPath");
    case SafetyViolationError::Case::changedSinceScan: return QStringLiteral("changedSinceScan");
    }
    return QStringLiteral("?");
}

// The verdict of a throwing call: "" when it returned, else as verdictText.
inline QString refusalOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const SafetyViolationError& refusal) {
        return verdictText(refusal);
    }
    return {};
}

// Sets (or, with no value, clears) an environment variable for one scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<QByteArray> value) : name_(name), saved_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (had_)
            qputenv(name_, saved_);
        else
            qunsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    QByteArray saved_;
    bool had_;
};

// The XDG base folders unset for a scope: the safety rules then take the home's default folders,
// where the fixture homes lay theirs out.
struct DefaultXdgFolders {
    ScopedEnvironment data{"XDG_DATA_HOME", std::nullopt};
    ScopedEnvironment config{"XDG_CONFIG_HOME", std::nullopt};
    ScopedEnvironment cache{"XDG_CACHE_HOME", std::nullopt};
    ScopedEnvironment state{"XDG_STATE_HOME", std::nullopt};
};
