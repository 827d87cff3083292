#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QString>

// The warning shown when the user quits while a cleanup runs, and its answer.
struct QuitDuringCleanupAlert {
    enum class Answer { keepRunning, quitAnyway };

    QString message;
    QString informativeText;
    QString keepRunningButton; // first button, the default
    QString quitAnywayButton;

    [[nodiscard]] static QuitDuringCleanupAlert texts(AppLanguage language);
    // Runs the alert modally, over the active window when there is one. Closing it without a
    // choice keeps the cleanup running.
    [[nodiscard]] static Answer runModal(const QuitDuringCleanupAlert& alert);
};
