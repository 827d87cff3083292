#pragma once

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Scanning/ScanFunctionTypes.h"
#include "NimbraCore/Scanners/Support/EntryScan.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

// Lists one folder and measures each of its immediate children as one item. It decides nothing
// about safety. Both operations block the calling thread (any thread, several at once) and measure
// on the shared sizing pool, the caller included, so nested use adds no thread.
namespace CacheEntryScanner {
// Answers true for a child name (as listed) that is to be left out before it is measured.
using NameFilter = std::function<bool(const QString& name)>;
using CancelCheck = std::function<bool()>;
// Measures one child in place of ApfsSizeCalculator::measure (for a caller that also judges what
// the child holds while it is walked). Called from measuring threads, several at once.
using EntryMeasure = std::function<ApfsSizeCalculator::Measurement(const FileURL& url, const CancelCheck& isCancelled)>;

// Children named "bin", "avd" or "debug.keystore" (any case or Unicode form) are never returned.
// Nor is a child that is the root of a mount (another volume or a bind mount mounted there, which
// no removal reaches through): it gives the warning "Skipped <path>: another volume or folder is
// mounted there, and Korvane never removes a mount point." and no entry.
// A child that cannot be examined, or a child folder that cannot be opened, gives the warning
// "Cannot read <path>: <reason>" and no entry. A folder deeper in a returned child that cannot be
// read is named in that entry's `unreadable` and gives the same warning, after those of the
// children, once whatever the number of entries that meet it. A folder that exists but cannot be listed gives one
// such warning and no entries; a missing folder gives nothing. omitEmpty drops children that hold
// nothing (ApfsSizeCalculator::holdsNothing). Once stop is requested the scan ends early with no entries, keeping the warnings met
// before. onItem is called from measuring threads, possibly several at once, in the order
// measurements finish; its counts may arrive out of order (pass them through a progress throttle).
// `measure`, when given, measures each child.
[[nodiscard]] EntryScan scan(const FileURL& folder, bool omitEmpty = false, const NameFilter& excluding = {},
                             const MeasuredItemHandler& onItem = {}, std::stop_token stop = {},
                             const EntryMeasure& measure = {});

// The allocated size of each URL, measured in parallel, in the order given. An item skipped or
// finished after isCancelled answers true stays 0 and gets no onItem call. Threads as for scan.
[[nodiscard]] std::vector<std::int64_t> measureConcurrently(const std::vector<FileURL>& urls,
                                                            const CancelCheck& isCancelled = {},
                                                            const MeasuredItemHandler& onItem = {});

// measureConcurrently with the whole measurement of each URL (ApfsSizeCalculator::measure); an item
// skipped or finished after isCancelled answers true stays empty.
[[nodiscard]] std::vector<ApfsSizeCalculator::Measurement> measureEach(const std::vector<FileURL>& urls,
                                                                       const CancelCheck& isCancelled = {},
                                                                       const MeasuredItemHandler& onItem = {},
                                                                       const EntryMeasure& measure = {});

// The warning "Cannot read <path>: <reason>" of every folder the measurements could not read, once
// each, in the order met; a folder already named in `warnings` is not named again.
void appendUnreadable(const std::vector<ApfsSizeCalculator::Measurement>& measurements, QStringList& warnings);

// Measures item i of urls; none leaves the item out. Called from several threads at once.
using ItemMeasure = std::function<std::optional<std::int64_t>(size_t index)>;

// measureConcurrently with the caller's measurement in place of the allocated size. An item left
// out stays none, yet counts as done: onItem is called for it with 0 bytes, so that the counts
// still reach the total.
[[nodiscard]] std::vector<std::optional<std::int64_t>> measureConcurrently(const std::vector<FileURL>& urls,
                                                                           const ItemMeasure& measure,
                                                                           const CancelCheck& isCancelled,
                                                                           const MeasuredItemHandler& onItem);
} // namespace CacheEntryScanner
