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
// program), except a folder of separate programs: a "bin" that is no installation's own, or a
// folder holding an AppImage beside another program; there, where another program lies beside it,
// only the program is the application's. Each folder above it up to `top`, one after another, is
// the application's while nothing in it beside the way down is another product: a file a program
// may be (ExecutableFile::mayBeProgramAt: ELF, "#!", an AppImage, ".jar", ".exe", a source file of
// an interpreter's language; in a Wine prefix any "*.exe"), or one the `named` rule names (a
// launcher's program, a command link's target: NamedPrograms). A link in such a folder is only a
// name, never followed.
//
// A "bin" start is an installation's own where the installation's own files show it: beside it lie
// the folders of a prefix's layout ("lib", "share", a bundled runtime such as "jbr" ...), or the
// scripts in it name the entries beside it ("$IDE_HOME/jbr", "../lib"). Those entries are then the
// installation's, and only a program `named` names stops the first step up; any other entry beside
// it is looked at as anywhere, never taken only because nothing names it.
//
// Each entry beside the way down is looked through to its depth, within `Limits`: where a limit is
// reached, or a folder cannot be read, what the folder holds cannot be told and the climb stops
// below it. Only reads; any thread.
class AppFolderClimb {
public:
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
        // The application's: `start` or a folder above it, spelled below `top`; the program itself
        // where `start` is a folder of separate programs (climbFrom).
        FileURL folder;
        std::optional<Stop> stopped;
        friend bool operator==(const Result&, const Result&) = default;
    };

    // Whether something names the file, or a file inside the folder, as a program.
    using Named = std::function<bool(const FileURL&)>;

    // None when `start` is no folder at or below the folder `top` once every link on the way is
    // followed (it lies elsewhere, or either is missing).
    [[nodiscard]] static std::optional<Result> climb(const FileURL& start, const FileURL& top, const Named& named, Limits limits);
    // With the default limits.
    [[nodiscard]] static std::optional<Result> climb(const FileURL& start, const FileURL& top, const Named& named);
    // From the folder of `program`; where that folder is one of separate programs and holds
    // another (or what it holds cannot be told), the result is the program itself, stopped at its
    // folder.
    [[nodiscard]] static std::optional<Result> climbFrom(const FileURL& program, const FileURL& top,
                                                         const Named& named, Limits limits);
    [[nodiscard]] static std::optional<Result> climbFrom(const FileURL& program, const FileURL& top, const Named& named);

    // The files in `top` or below it that may be programs (ExecutableFile::mayBeProgramAt), those
    // of the shallowest folders that hold any, in name order, links never followed: where a program
    // the launchers do not name would start the climb. Empty for a folder that holds none; none
    // when what it holds cannot be told within `limits`.
    [[nodiscard]] static std::optional<std::vector<FileURL>> shallowestPrograms(const FileURL& top, Limits limits);
};
