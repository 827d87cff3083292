#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Metrics/RunningAppsSnapshot.h"
#include "NimbraCore/Models/Scanning/ScanProgressUpdate.h"

#include <cstdint>
#include <functional>

// The collaborators every cleaner is given. All may be called from any thread.

// The onProgress parameter of every scan; may be empty.
using ScanProgressHandler = std::function<void(const ScanProgressUpdate&)>;
// Moves one item to the Trash; throws on failure. The live value is GuardedRemoval::trashOf the
// home the cleaner works in.
using TrashFunction = std::function<void(const FileURL&)>;
// A fresh snapshot of the running applications, taken again just before removals. Called from a
// worker thread; the live provider hops to the GUI thread and blocks until it answers.
using RunningAppsProvider = std::function<RunningAppsSnapshot()>;
// Per measured item: url, its allocated bytes, items measured so far (including it), items to
// measure, running sum of measured bytes. May be empty.
using MeasuredItemHandler =
    std::function<void(const FileURL& url, std::int64_t bytes, int measured, int total, std::int64_t runningBytes)>;
