#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

// Which folder of a program installed by hand is the application's own. A vendor may keep several
// programs in one folder, each in a folder of its own ("Vendor/App1/app1" beside
// "Vendor/Tool2/tool2", linked onto the search path), so the folder directly in the place it was
// installed in (`top`) may hold more than the application. Its folder is the program's own folder
// (`start`), taken whole whatever else it holds (an application keeps its helpers beside its
// program), and each folder above it up to `top`, one after another, while nothing in it beside the
// way down holds another program: a file that runs (ExecutableFile: ELF, "#!", an AppImage; in a
// Wine prefix also any "*.exe"), or one the `named` rule names (a launcher's program, a command
// link's target: NamedPrograms). A link in such a folder is only a name, never followed. Where
// `start` is a "bin" folder, the installation is laid out as a prefix (its runtime, "jbr/bin/java",
// and its "lib" beside that bin), and only a program `named` names stops the first step up.
//
// Each entry beside the way down is looked through to its depth, within `Limits`: where a limit is
// reached, or a folder cannot be read, what the folder holds cannot be told and the climb stops
// below it. Only reads; any thread.
class AppFolderClimb {
public:
    enum class Programs { native, windows };

    struct Limits {
        std::size_t entries = 20000; // looked at in all, over every folder of the climb
        int depth = 32;              // folders below an entry beside the way down
    };

    // Where the climb stopped below `top`: the folder it did not take (spelled below `top`) and its
    // entries beside the application's folder that hold another program, in name order; none when
    // what it holds could not be told.
    struct Stop {
        FileURL folder;
        std::vector<FileURL> others;
        friend bool operator==(const Stop&, const Stop&) = default;
    };

    struct Result {
        FileURL folder; // the application's: `start` or a folder above it, spelled below `top`
        std::optional<Stop> stopped;
        friend bool operator==(const Result&, const Result&) = default;
    };

    // Whether something names the file, or a file inside the folder, as a program.
    using Named = std::function<bool(const FileURL&)>;

    // None when `start` is no folder at or below the folder `top` once every link on the way is
    // followed (it lies elsewhere, or either is missing).
    [[nodiscard]] static std::optional<Result> climb(const FileURL& start, const FileURL& top, Programs programs,
                                                     const Named& named, Limits limits);
    // With the default limits.
    [[nodiscard]] static std::optional<Result> climb(const FileURL& start, const FileURL& top, Programs programs,
                                                     const Named& named);
};
