#pragma once

// How a request to quit an application ended, for the detail to say what the user can do.
enum class AppQuitResult {
    // Nothing of the application runs any more.
    quit,
    // Its windows were asked to close and it still runs: it may be asking about unsaved work.
    stillOpen,
    // Nothing could ask it: its windows cannot be asked, or cannot be told from other programs'
    // (or the session is not X11), so no signal may go either. The user quits it.
    quitByHand,
    // It was signalled (it shows no window) and still runs, or the request was refused.
    notQuit,
};
