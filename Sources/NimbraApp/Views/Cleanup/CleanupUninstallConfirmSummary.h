#pragma once

#include "NimbraApp/Views/CleanupSheetMode.h"
#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Uninstaller/Removal/AppRemovalPlan.h"

#include <QWidget>

#include <cstdint>

class AppLocalization;
class CleanerStore;
class CLIToolUninstallSummary;
class QVBoxLayout;

// The confirm step's summary of an uninstall, batch uninstall, orphaned-leftover removal or
// package removal: what goes, how much space it takes, where it goes and which cautions apply:
// among them each ticked item that holds settings, profiles or data, and the other applications
// that chosen packages would take along. A
// category cleanup has its own summary, so for the cleanup mode this block is empty and takes no
// space. The mode's records are the copies taken when the sheet opened; the selection, the loaded
// leftovers, the running applications, the Trash-or-permanent switch and the language are read live
// from the store, and the block is rebuilt whenever one of them changes. Changes nothing. GUI
// thread only.
class CleanupUninstallConfirmSummary : public QWidget {
    Q_OBJECT
public:
    CleanupUninstallConfirmSummary(CleanupSheetMode mode, CleanerStore& store, AppLocalization& l10n,
                                   QWidget* parent = nullptr);

    [[nodiscard]] const CleanupSheetMode& mode() const { return mode_; }

    // "moved to the Trash" or "deleted permanently", in the language.
    [[nodiscard]] static QString destinationText(bool permanent, AppLanguage language);
    // "<subject> and 3 of their leftovers (1.5 MB), named under each app, will be <where>.": what
    // the batch takes of the applications' leftovers (CleanerStore::batchLeftovers), counted and
    // sized; without any, the subject alone.
    // An empty subject: the leftovers alone; nothing when none go either.
    [[nodiscard]] static QString batchGoesSentence(const CleanerStore& store, const std::vector<InstalledAppRecord>& apps,
                                                   const QString& subject, AppLanguage language);
    // Every leftover the batch takes of these applications (CleanerStore::batchLeftovers).
    [[nodiscard]] static std::vector<AppLeftoverItem> batchTaken(const CleanerStore& store,
                                                                 const std::vector<InstalledAppRecord>& apps);

    // The batch's subtitle: what the package managers remove (never to the Trash) and the packages
    // apt removes with them, what the administrator deletes for good, then what goes where the
    // Trash-or-permanent switch says.
    [[nodiscard]] static QString batchSubtitle(const CleanerStore& store, const std::vector<InstalledAppRecord>& apps,
                                               AppLanguage language);
    // The line under an application's row of the batch: that only its launcher goes, as Korvane
    // could not tell its program, or what goes with it beyond itself (the administrator's
    // removal, a Windows program's folder in its Wine prefix, the packages apt takes); empty when
    // nothing does.
    [[nodiscard]] static QString batchRowNote(const CleanerStore& store, const InstalledAppRecord& app, AppLanguage language);

    // For tests: every text shown, top to bottom (the package summary's included).
    [[nodiscard]] QStringList shownTexts() const;
    // The administrator box of a single uninstall; null when not shown.
    [[nodiscard]] QWidget* adminBox() const { return adminBox_; }
    // The box naming what apt removes with a Debian package's application (or why it could not
    // tell); null when nothing goes with it.
    [[nodiscard]] QWidget* packagesWithItBox() const { return packagesWithItBox_; }
    // The box listing the chosen packages only the application uses; null when none is chosen.
    [[nodiscard]] QWidget* packagesBox() const { return packagesBox_; }
    // The box naming the other applications the chosen packages are; null when none is chosen.
    [[nodiscard]] QWidget* otherAppsBox() const { return otherAppsBox_; }
    // The box naming the chosen items that hold settings, profiles or data; null without them.
    [[nodiscard]] QWidget* userDataBox() const { return userDataBox_; }
    // The box naming a single uninstall's other ticked leftovers; null without them.
    [[nodiscard]] QWidget* leftoversBox() const { return leftoversBox_; }
    [[nodiscard]] CLIToolUninstallSummary* cliSummary() const { return cliSummary_; }

private:
    void refresh();
    void buildUninstall(const InstalledAppRecord& app, AppLanguage language);
    void buildBatch(const std::vector<InstalledAppRecord>& apps, AppLanguage language);
    void buildOrphaned(const std::vector<AppLeftoverItem>& items, AppLanguage language);
    void addHeader(const QString& title, const QString& subtitle);
    void addPackagesWithItBox(const InstalledAppRecord& app, const AppRemovalPlan& plan, AppLanguage language);
    void addPackagesBox(const std::vector<AppLeftoverItem>& packages, AppLanguage language);
    void addOtherAppsBox(const std::vector<AppLeftoverItem>& others, AppLanguage language);
    void addUserDataBox(const std::vector<AppLeftoverItem>& items, AppLanguage language);
    // The ticked leftovers of a single uninstall that hold nothing of the user's (caches, logs,
    // launchers...), each named and sized: the user-data box names the others.
    void addLeftoversBox(const std::vector<AppLeftoverItem>& items, AppLanguage language);
    // One line per item: its name and size, and below it where it lies.
    [[nodiscard]] static QWidget* leftoverLines(const std::vector<AppLeftoverItem>& items, AppLanguage language);
    [[nodiscard]] static QWidget* packageLines(const std::vector<AppLeftoverItem>& packages, AppLanguage language);
    [[nodiscard]] static QString batchPackagesWithThemSentence(const CleanerStore& store,
                                                               const std::vector<InstalledAppRecord>& managed,
                                                               AppLanguage language);

    CleanupSheetMode mode_;
    CleanerStore& store_;
    AppLocalization& l10n_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* adminBox_ = nullptr;
    QWidget* packagesWithItBox_ = nullptr;
    QWidget* packagesBox_ = nullptr;
    QWidget* otherAppsBox_ = nullptr;
    QWidget* userDataBox_ = nullptr;
    QWidget* leftoversBox_ = nullptr;
    CLIToolUninstallSummary* cliSummary_ = nullptr;
};
