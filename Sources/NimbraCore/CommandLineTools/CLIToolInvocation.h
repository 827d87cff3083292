#pragma once

#include "NimbraCore/Platform/Processes/ProcessOutput.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <stop_token>

// One command the package engines run: the program, its arguments (each one argument-vector
// element, never a shell line), what to set in and drop from the inherited environment, and how
// long it may run.
struct CLIToolInvocation {
    FileURL executable;
    QStringList arguments;
    QMap<QString, QString> environment;  // set over inherited values
    QStringList removedEnvironmentKeys;  // dropped before anything is set
    std::chrono::duration<double> timeout{60.0};

    friend bool operator==(const CLIToolInvocation&, const CLIToolInvocation&) = default;
};

// Runs an invocation and blocks until it ends. Returns the output whatever the exit code; throws
// ProcessRunnerError when the program cannot start or runs past its time, CancellationError once
// stop is requested (the child is ended in both cases).
using CLIToolRunner = std::function<ProcessOutput(const CLIToolInvocation&, std::stop_token)>;
