#pragma once

#include "NimbraCore/Models/Metrics/RunningAppProcessInfo.h"

#include <QString>

#include <optional>

// How a request to quit an application ended, for the detail to say what the user can do.
enum class AppQuitResult {
    // Nothing of the application runs any more.
    quit,
    // It shows a question (a dialog: save the changes?), brought to the front for the user to
    // answer; nothing more was asked of it.
    asking,
    // Its windows were asked to close and it still runs, showing no question (a tray application
    // hides its window instead).
    stillOpen,
    // A process of it that shows no window runs in a terminal (a text editor in a terminal
    // emulator): a signal would take its unsaved work, so nothing was sent. The user quits it
    // there.
    inTerminal,
    // Nothing could ask it: its windows cannot be asked, or cannot be told from other programs'
    // (or the session is not X11), so no signal may go either. The user quits it.
    quitByHand,
    // It was signalled (it has no window) and still runs, or the request was refused.
    notQuit,
};

// A quit's end with what the detail names beside it.
struct AppQuitOutcome {
    AppQuitResult result = AppQuitResult::notQuit;
    // For inTerminal: the process that shows the terminal's window (the terminal emulator), where
    // it can be told; none for any other result.
    std::optional<RunningAppProcessInfo> terminal;

    friend bool operator==(const AppQuitOutcome&, const AppQuitOutcome&) = default;
};

// A quit that did not end the application, as the detail says it while the application runs.
struct AppQuitFailure {
    AppQuitResult result = AppQuitResult::notQuit;
    // For inTerminal: the terminal's name as the Applications list names it (its application, else
    // its program); empty where it could not be told.
    QString terminalName;

    friend bool operator==(const AppQuitFailure&, const AppQuitFailure&) = default;
};
