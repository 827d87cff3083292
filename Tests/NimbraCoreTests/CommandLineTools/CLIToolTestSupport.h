#pragma once

#include "NimbraCore/CommandLineTools/CLIToolInvocation.h"
#include "NimbraCore/CommandLineTools/CLIToolLocations.h"
#include "NimbraCore/CommandLineTools/CLIToolRecord.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

// A package-manager runner for tests: answers each invocation by the first rule whose executable
// and leading arguments match, and keeps every invocation it was given. An invocation no rule
// matches fails the test and exits with 127. Any thread.
class FakeCLIRunner {
public:
    using Answer = std::function<ProcessOutput(const CLIToolInvocation&)>;

    void on(const FileURL& executable, const QStringList& leadingArguments, Answer answer)
    {
        const std::lock_guard lock(mutex_);
        rules_.push_back({executable, leadingArguments, std::move(answer)});
    }
    void on(const FileURL& executable, const QStringList& leadingArguments, ProcessOutput output)
    {
        on(executable, leadingArguments, [output](const CLIToolInvocation&) { return output; });
    }

    // Forgets every rule and call.
    void clear()
    {
        const std::lock_guard lock(mutex_);
        rules_.clear();
        calls_.clear();
    }

    [[nodiscard]] CLIToolRunner runner()
    {
        return [this](const CLIToolInvocation& invocation, std::stop_token) { return answer(invocation); };
    }

    [[nodiscard]] std::vector<CLIToolInvocation> calls() const
    {
        const std::lock_guard lock(mutex_);
        return calls_;
    }
    // The arguments of every call, one text each ("ls -g --depth=0 --json").
    [[nodiscard]] QStringList commandLines() const
    {
        QStringList lines;
        for (const auto& call : calls())
            lines << call.executable.lastComponent() + QLatin1Char(' ') + call.arguments.join(QLatin1Char(' '));
        return lines;
    }

private:
    struct Rule {
        FileURL executable;
        QStringList leading;
        Answer answer;
    };

    ProcessOutput answer(const CLIToolInvocation& invocation)
    {
        Answer found;
        {
            const std::lock_guard lock(mutex_);
            calls_.push_back(invocation);
            for (const Rule& rule : rules_) {
                if (rule.executable == invocation.executable && invocation.arguments.mid(0, rule.leading.size()) == rule.leading) {
                    found = rule.answer;
                    break;
                }
            }
        }
        if (!found) {
            ADD_FAILURE() << "unexpected command " << invocation.executable.native() << ' '
                          << invocation.arguments.join(' ').toStdString();
            return {127, {}, {}};
        }
        return found(invocation);
    }

    mutable std::mutex mutex_;
    std::vector<Rule> rules_;
    std::vector<CLIToolInvocation> calls_;
};

// The search path the fixtures' login shell reports.
inline const QString fixtureLoginPath = QStringLiteral("/usr/local/bin:/usr/bin:/bin");

inline ProcessOutput printed(const QString& stdoutText, int exitCode = 0, const QString& stderrText = {})
{
    return ProcessOutput{exitCode, stdoutText, stderrText};
}

// Locations below a fixture home with the standard XDG folders.
inline CLIToolLocations fixtureLocations(const FileURL& home)
{
    return CLIToolLocations::forHome(home, {});
}

// A listed record with the fields tests vary; the rest as a listing would leave them.
inline CLIToolRecord listedRecord(CLIToolManager manager, const QString& name, const QString& version = QStringLiteral("1.0.0"),
                                  const QString& prefixKey = QStringLiteral("/prefix"),
                                  std::optional<QString> lockReason = std::nullopt, QStringList binaries = {})
{
    return CLIToolRecord(manager, name, version, std::move(binaries), FileURL::fromPath(prefixKey + QLatin1Char('/') + name),
                         FileURL::fromPath(QStringLiteral("/usr/bin/") + rawValue(manager)), prefixKey, 4096, false, {},
                         std::move(lockReason));
}
