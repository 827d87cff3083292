#pragma once

#include "NimbraApp/Analytics/AnalyticsLifecycleObserver.h"
#include "NimbraApp/Views/CleanupSheetMode.h"
#include "NimbraApp/Views/MainWindow/DetailRouter.h"
#include "NimbraApp/Views/MainWindow/MainHeaderBar.h"
#include "NimbraApp/Views/MainWindow/MainSidebarView.h"
#include "NimbraApp/Views/MainWindow/MainWindowEnvironment.h"
#include "NimbraApp/Views/MainWindow/SheetScrim.h"
#include "NimbraApp/Views/MainWindow/SidebarItem.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <chrono>
#include <optional>
#include <vector>

class QVBoxLayout;

// The root of the main window: backdrop, sidebar, header bar, banners and the detail screen of the
// selection, plus the one cleanup sheet. It owns the window's navigation state (selection, focused
// candidate, sheet mode), which survives while the window is hidden; while the window is not
// visible the whole content is dropped and the view shows nothing. When the program becomes active
// it refreshes the store's environment facts. GUI thread only; it borrows everything in the
// environment, which outlives it.
class MainWindowView : public QWidget {
    Q_OBJECT
public:
    explicit MainWindowView(MainWindowEnvironment environment, QWidget* parent = nullptr);
    ~MainWindowView() override;

    [[nodiscard]] const std::optional<SidebarItem>& selection() const { return selection_; }
    // The selection change of a user action: animated unless reduce motion is on, or not at all.
    void setSelection(const std::optional<SidebarItem>& selection, bool animated = false);
    [[nodiscard]] std::optional<CleanupCategoryKind> focusCategory() const { return focusCategory_; }
    [[nodiscard]] std::optional<QUuid> focusCandidateID() const { return focusCandidateID_; }
    void setFocusCandidateID(std::optional<QUuid> id) { focusCandidateID_ = id; }
    [[nodiscard]] const std::optional<CleanupSheetMode>& sheetMode() const { return sheetMode_; }

    // Shows a category, optionally bringing one candidate into view (widening the store's filter
    // when it hides that candidate).
    void open(CleanupCategoryKind kind, std::optional<QUuid> candidateID);
    // The cleanup sheet over every category's selection; nothing while a scan or cleanup runs.
    void reviewAll();
    void reviewCategory(CleanupCategoryKind kind);
    // Presents the sheet for a mode (none closes it).
    void setSheetMode(const std::optional<CleanupSheetMode>& mode);

    // What the program does each time it becomes active while the window is visible.
    void activationRefresh();

    // The parts of the content; null while the window is hidden.
    [[nodiscard]] MainSidebarView* sidebar() const { return sidebar_; }
    [[nodiscard]] MainHeaderBar* header() const { return header_; }
    [[nodiscard]] QWidget* currentScreen() const { return screen_; }
    [[nodiscard]] QDialog* sheet() const { return sheet_; }
    // The dimmed backdrop shown under the sheet; null until a sheet was first presented.
    [[nodiscard]] SheetScrim* sheetScrim() const { return scrim_; }

    // While the content is shown, the volume is read again this often, so that the free space the
    // header and the screens show follows the disk as other programs fill or empty it.
    static constexpr std::chrono::milliseconds volumeRefreshInterval{5000};
    [[nodiscard]] QTimer* volumeRefreshTimer() { return &volumeTimer_; }

    static constexpr int minimumWidth = 960;
    static constexpr int minimumHeight = 620;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] bool reduceMotion() const;
    [[nodiscard]] QString volumeName() const;
    void visibilityChanged(bool visible);
    void buildContent();
    void dropContent();
    void showScreen(bool animated);
    void selectionChanged();
    void developerCategoriesChanged();
    void presentSheet();
    void closeSheet();
    void syncDesignEnvironment();
    void attachAnalyticsObserver();
    [[nodiscard]] DetailRouter::Navigation navigation();

    MainWindowEnvironment environment_;
    std::optional<SidebarItem> selection_ = SidebarItem::overview();
    std::optional<CleanupCategoryKind> focusCategory_;
    std::optional<QUuid> focusCandidateID_;
    std::optional<CleanupSheetMode> sheetMode_;
    std::vector<CleanupCategoryKind> developerCategories_;
    std::optional<AnalyticsLifecycleObserver> analyticsObserver_;

    QVBoxLayout* rootLayout_ = nullptr;
    QPointer<QWidget> content_;
    QPointer<MainSidebarView> sidebar_;
    QPointer<MainHeaderBar> header_;
    QPointer<QWidget> detailHost_;
    QPointer<QWidget> screen_;
    std::optional<SidebarItem> screenItem_;
    QPointer<QDialog> sheet_;
    QPointer<SheetScrim> scrim_;
    QTimer volumeTimer_; // runs while the content is built
};
