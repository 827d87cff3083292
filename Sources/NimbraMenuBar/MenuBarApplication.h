#pragma once

#include <QString>

// The menu-bar helper program: an application object without windows, whose only face is its
// status items. Runs until the delegate ends it.
class MenuBarApplication {
public:
    MenuBarApplication() = delete;

    static inline const QString applicationName = QStringLiteral("KorvaneMenuBar");

    [[nodiscard]] static int run(int argc, char** argv);
};
