#pragma once

#include "NimbraApp/Views/CleanupSheetMode.h"
#include "NimbraApp/Views/MainWindow/MainWindowEnvironment.h"
#include "NimbraApp/Views/MainWindow/SidebarItem.h"

#include <QUuid>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

// The one place where the main window's screens, its banner stack and its cleanup sheet are made.
// GUI thread only; every made widget is owned by the caller.
class DetailRouter {
public:
    // What the window hands to the screens it makes.
    struct Navigation {
        // Shows a category, optionally bringing one candidate into view.
        std::function<void(CleanupCategoryKind, std::optional<QUuid> candidateID)> open;
        std::function<void()> reviewAll;
        std::function<void(CleanupCategoryKind)> reviewCategory;
        std::function<void()> openSettings;
        // Screens of the uninstaller ask for their sheet through this.
        std::function<void(const CleanupSheetMode&)> requestSheet;
        // The candidate the category screen is to bring into view; the screen clears it.
        std::function<std::optional<QUuid>()> focusCandidateID;
        std::function<void(std::optional<QUuid>)> setFocusCandidateID;
    };

    DetailRouter() = delete;

    // The screen for a selection; an absent selection is the Overview.
    [[nodiscard]] static QWidget* makeScreen(const std::optional<SidebarItem>& selection,
                                             const MainWindowEnvironment& environment, const Navigation& navigation);
    // Brings a candidate into view on a category screen made here; other screens ignore it.
    static void focusCandidate(QWidget* screen, std::optional<QUuid> candidateID);
    // The dashboard banners shown above every screen (the caller places and owns them).
    [[nodiscard]] static QWidget* makeBannerStack(const MainWindowEnvironment& environment,
                                                  const std::function<void()>& onReview);
    // The cleanup sheet for a mode, window-modal over `parent`. It closes itself (finished) when the
    // user cancels or is done, and refuses to close while a cleanup runs.
    [[nodiscard]] static QDialog* makeCleanupSheet(const CleanupSheetMode& mode, const MainWindowEnvironment& environment,
                                                   QWidget* parent);
};
