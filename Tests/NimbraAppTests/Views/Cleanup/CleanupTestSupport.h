#pragma once

#include "NimbraAppTests/ViewModels/StoreTestSupport.h"
#include "TestSupport/EventLoopWait.h"
#include "TestSupport/TestPatience.h"

#include "NimbraApp/ViewModels/AppLocalization.h"
#include "NimbraApp/Views/CleanupSheetMode.h"
#include "NimbraCore/Models/Cleanup/CleanupExecutionReport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <map>
#include <memory>

namespace CleanupTest {

inline CleanupCandidate candidate(CleanupCategoryKind kind, const QString& name, std::int64_t bytes,
                                  DeletionMethod method = DeletionMethod::trash, SafetyLevel safety = SafetyLevel::safe)
{
    CleanupCandidate c = makeCandidate(kind, bytes, safety, false, name);
    c.deletionMethod = method;
    return c;
}

inline CleanupItemOutcome outcome(const QString& name, OutcomeStatus status, std::int64_t bytes = 0,
                                  std::optional<QString> message = std::nullopt)
{
    return CleanupItemOutcome::make(std::nullopt, name, FileURL::fromPath(QStringLiteral("/data/") + name), bytes, status,
                                    std::move(message));
}

inline CleanupExecutionReport report(std::vector<CleanupItemOutcome> outcomes, QStringList logs = {},
                                     std::int64_t before = 50'000'000'000, std::int64_t after = 50'000'000'000)
{
    const QDateTime now = QDateTime::currentDateTime();
    return CleanupExecutionReport{now, now, before, after, std::move(outcomes), std::move(logs)};
}

// How the fake cleaner treats the items it is handed, by display name; items it does not know
// succeed with their full size. A shut gate holds every item on its worker until it is opened.
struct FakeCleaner {
    struct Result {
        OutcomeStatus status;
        std::optional<QString> message;
        std::optional<std::int64_t> bytes = std::nullopt; // what went, when not the item's size
    };
    std::map<QString, Result> results;
    std::shared_ptr<std::atomic<bool>> gateOpen = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<std::atomic<int>> handled = std::make_shared<std::atomic<int>>(0);

    [[nodiscard]] std::function<CleanerServices::Outcomes(const CleanupCandidate&, const CleanupOptions&)> service() const
    {
        return [results = results, gate = gateOpen, handled = handled](const CleanupCandidate& item, const CleanupOptions& options) {
            // The limit only ends a test that never opens the gate.
            const QDeadlineTimer limit(TestPatience::processMilliseconds);
            while (!gate->load() && !limit.hasExpired())
                QThread::msleep(5);
            ++*handled;
            const auto known = results.find(item.displayName);
            const Result result = known != results.end() ? known->second : Result{OutcomeStatus::succeeded, std::nullopt};
            CleanupItemOutcome outcome = CleanupItemOutcome::make(item.id, item.displayName, item.url,
                                                                  result.bytes.value_or(item.allocatedBytes),
                                                                  result.status, result.message);
            if (result.status == OutcomeStatus::failed && result.bytes) // a removal that failed part way
                outcome.reclaimedBytes = *result.bytes;
            outcome.movedToTrash = result.status == OutcomeStatus::succeeded && item.deletionMethod == DeletionMethod::trash
                && !options.permanentlyDelete;
            return CleanerServices::Outcomes{outcome};
        };
    }
};

// Removals of the uninstaller tabs that succeed and count what they were handed.
inline void countRemovals(CleanerServices& services, const std::shared_ptr<std::atomic<int>>& handled)
{
    using Outcomes = CleanerServices::Outcomes;
    services.uninstall = [handled](const InstalledAppRecord& app, const auto&, bool, const RunningAppsSnapshot&,
                                   const UninstallWatch&, const CleanerServices::Plan&) {
        ++*handled;
        return Outcomes{CleanupItemOutcome::make(std::nullopt, app.displayName, app.bundleURL, app.allocatedBytes,
                                                 OutcomeStatus::succeeded)};
    };
    services.removeOrphanedLeftovers = [handled](const auto& items, bool, const RunningAppsSnapshot&, const UninstallWatch&) {
        Outcomes outcomes;
        for (const AppLeftoverItem& item : items) {
            ++*handled;
            outcomes.push_back(CleanupItemOutcome::make(item.id, item.displayName, item.url, item.allocatedBytes,
                                                        OutcomeStatus::succeeded));
        }
        return outcomes;
    };
    services.uninstallCLITool = [handled](const CLIToolRecord& record, const auto&, bool, std::stop_token) {
        ++*handled;
        return Outcomes{CleanupItemOutcome::make(std::nullopt, record.name, record.installRoot, record.allocatedBytes,
                                                 OutcomeStatus::succeeded)};
    };
}

// A store over fake services and an interface language of its own, for one test.
struct SheetFixture {
    FixtureHome home;
    PreferencesFile preferences;
    PreferencesFile languagePreferences;
    std::shared_ptr<ServiceCalls> calls = std::make_shared<ServiceCalls>();
    FakeCleaner cleaner;
    std::unique_ptr<CleanerStore> store;
    std::unique_ptr<AppLocalization> l10n;

    explicit SheetFixture(AppLanguage language = AppLanguage::english)
    {
        l10n = std::make_unique<AppLocalization>(languagePreferences.open(), language);
    }

    // Builds the store; set cleaner results first.
    CleanerStore& makeStore(std::optional<VolumeSpaceSnapshot> volume = VolumeSpaceSnapshot{500'000'000'000, 80'000'000'000, 0})
    {
        CleanerServices services = countingServices(home.url(), calls, {}, volume);
        services.cleanItem = cleaner.service();
        countRemovals(services, cleaner.handled);
        store = std::make_unique<CleanerStore>(std::move(services), HostActions::inert(), preferences.open());
        return *store;
    }

    // Puts the candidates in the store as scan results and selects them all.
    void select(const std::vector<CleanupCandidate>& candidates)
    {
        std::vector<CleanupCategorySummary> summaries;
        for (const CleanupCategoryKind kind : CleanupCategoryKinds::allCases) {
            std::vector<CleanupCandidate> ofKind;
            for (const auto& c : candidates) {
                if (c.category == kind)
                    ofKind.push_back(c);
            }
            if (!ofKind.empty())
                summaries.push_back(makeSummary(kind, ofKind));
        }
        store->setCategories(summaries);
        QSet<QUuid> ids;
        for (const auto& c : candidates)
            ids.insert(c.id);
        store->setSelectedCandidateIDs(ids);
        finishTurn();
    }
};

// Runs the event loop until the condition holds; false after the limit (a broken test, never a
// speed check).
inline bool waitFor(const std::function<bool()>& condition, int limitMilliseconds = TestPatience::processMilliseconds)
{
    return waitUntil(condition, limitMilliseconds);
}

// A key event as the window system sends it: a time of 0 is none (the handler times it itself).
inline void sendKey(QWidget* target, QEvent::Type type, int key, std::uint64_t time = 0, bool autoRepeat = false)
{
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    event.setTimestamp(time);
    QCoreApplication::sendEvent(target, &event);
}

inline void pressKey(QWidget* target, int key)
{
    sendKey(target, QEvent::KeyPress, key);
}

// A press and its release, as a user taps a key.
inline void tapKey(QWidget* target, int key)
{
    sendKey(target, QEvent::KeyPress, key);
    sendKey(target, QEvent::KeyRelease, key);
}

} // namespace CleanupTest
