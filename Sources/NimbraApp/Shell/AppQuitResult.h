#pragma once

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
    // Nothing could ask it: its windows cannot be asked, or cannot be told from other programs'
    // (or the session is not X11), so no signal may go either. The user quits it.
    quitByHand,
    // It was signalled (it has no window) and still runs, or the request was refused.
    notQuit,
};
