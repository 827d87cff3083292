#pragma once

#include <QString>

class AccessibilitySettingsSource;
class AppDelegate;
class QMainWindow;

// The main program: the application object, the delegate that owns the shared objects, and the
// one window scene "main", whose opener the delegate calls to show the main window. The scene
// never opens a window by itself and restores nothing.
class NimbraApplication {
public:
    NimbraApplication() = delete;

    static inline const QString mainBundleID = QStringLiteral("com.korvane.app");
    static constexpr int defaultWidth = 1180;
    static constexpr int defaultHeight = 760;

    // Runs the program until it quits; the exit status.
    static int run(int argc, char** argv);

    // A new main window at the default size, with its menu and its content, not yet shown. It is
    // deleted when closed. GUI thread; the delegate and the source outlive it.
    [[nodiscard]] static QMainWindow* makeMainWindow(AppDelegate& delegate, AccessibilitySettingsSource* accessibility);
};
