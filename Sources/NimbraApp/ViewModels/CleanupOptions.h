#pragma once

#include "NimbraApp/Shell/HostActions.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Cleanup/RemovalProgress.h"
#include "NimbraCore/Models/Scanning/ScanFunctionTypes.h"

#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

class CleanupRunShare;

// What travels with every candidate of one cleanup run.
struct CleanupOptions {
    bool permanentlyDelete = false;
    std::vector<FileURL> allowedRoots; // the roots of the last scan; only project artifacts use them
    HostActions host;
    // The run's cancellation: engines hand it to the tools they run, so Cancel ends a running tool
    // (its process group) instead of waiting for it, and to their removals, which end between two
    // entries.
    std::stop_token stop;
    // Told, on the worker thread, how far the removal of the item at hand has come (a few times a
    // second at most); may be empty.
    RemovalProgressHandler onRemovalProgress;
    // What the run's items read once and share (the running processes, the judges' evidence);
    // none: each item reads afresh.
    std::shared_ptr<CleanupRunShare> run = nullptr;

    // A fresh running-applications snapshot at every call, taken on the GUI thread through the host.
    // Called from a worker thread, it blocks until the GUI thread has answered; the GUI thread must
    // therefore never wait on the worker that calls it.
    [[nodiscard]] RunningAppsProvider processProvider() const;
    // Asks the container desktop application to quit; true when the request reached it. Blocking:
    // call it from a worker thread.
    [[nodiscard]] std::function<bool()> quitHandler() const;
};
