#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Uninstaller/Inventory/InstallationEvidence.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Which entries of the folders of a program installed by hand are the application's: a folder goes
// only where every entry in it is, the program's own folder and every folder above it alike, up to
// the folder directly in the place it was installed in (`top`).
//
// An entry is the application's where its installation's own evidence covers it
// (InstallationEvidence): the program, what the application's launchers name, what its start
// scripts, its vendor's launchers and manifests name, the libraries its programs need, a runtime's
// or an engine's layout around it; a folder the evidence names is taken whole, any other folder
// only where every entry in it is the application's, to its depth. Anything else keeps the folder
// it lies in, and is kept with why (Reason): another program found by its bytes or its name, a file
// another application's launcher runs (unless the application's own evidence names it, which the
// result then says), a command of the search path, a document or any file nothing of the
// application names, a link leading elsewhere, what cannot be read.
//
// Where the program's own folder goes whole, the climb goes on up one folder at a time while each
// goes whole (the entry on the way down counting as the application's), and the widest is what
// goes; the first that does not stays, with the entries of it the evidence names. Where the
// program's own folder does not go whole, the program and the entries of that folder the evidence
// names go, and the folder stays. Within `Limits`, what cannot be told is kept. Only reads; any
// thread.
class AppFolderClimb {
public:
    struct Limits {
        std::size_t entries = 20000; // looked at in all, over every folder of the climb
        int depth = 32;              // folders below an entry beside the way down
    };

    enum class Reason {
        program,  // another program, by its bytes or its name (ExecutableFile::mayBeProgramAt)
        launched, // a file another application's launcher runs or hands on
        command,  // where a link of a folder of the search path leads
        unnamed,  // a file nothing of the application names: a document, a note, data
        folder,   // a folder holding something that is not the application's
        link,     // a link leading to what is not the application's
        untold,   // what it is or holds could not be told (unreadable, or past the limits)
    };
    struct Kept {
        FileURL entry;
        Reason reason = Reason::unnamed;
        friend bool operator==(const Kept&, const Kept&) = default;
    };
    // The folder that stays (spelled below `top`) and its entries that are not the application's,
    // in name order; where the folder itself could not be read, the folder alone, untold.
    struct Stop {
        FileURL folder;
        std::vector<Kept> kept;
        friend bool operator==(const Stop&, const Stop&) = default;
    };

    // What speaks for the application besides its program and its installation's own files.
    struct Evidence {
        // Files the application's launchers name besides the program (what they hand it, TryExec),
        // and folders they hand a runner that runs a folder whole (a LÖVE game, a Godot project).
        std::vector<FileURL> named;
        std::vector<FileURL> runWhole;
        // Link-free paths other launchers run or hand on (the application's own program and named
        // files among them count as its own), and where the search path's links lead.
        std::vector<std::string> launched;
        std::vector<std::string> commands;
        // Which files may speak for the installation; none: every one.
        InstallationEvidence::Trusted trusted;
        // The system root the absolute paths its files name lie below; empty for "/".
        FileURL systemRoot = {};
        // Files the application's installer wrote in the run that wrote its files, where it kept no
        // list of them (the uninstaller a Windows installer recorded): what else that run wrote in
        // the program's folders is the application's too.
        std::vector<FileURL> installedWith = {};
    };

    struct Result {
        // The application's folder, taken whole: the program's own folder or the widest above it
        // that goes whole; none where the program's own folder stays. Spelled below `top`.
        std::optional<FileURL> folder;
        // What goes: that folder first, then the entries evidence names beside it in the folder that
        // stays; where the program's own folder stays, the program and that folder's entries the
        // evidence names. Spelled below `top`.
        std::vector<FileURL> parts;
        std::optional<Stop> stopped;
        // Files another launcher runs among what goes: the application's own evidence names them,
        // so they cannot be told apart from its installation.
        std::vector<FileURL> launchedInside;
        friend bool operator==(const Result&, const Result&) = default;
    };

    // None when the program's folder is no folder at or below `top` once every link on the way is
    // followed (it lies elsewhere, or either is missing).
    [[nodiscard]] static std::optional<Result> climbFrom(const FileURL& program, const FileURL& top, const Evidence& evidence,
                                                         Limits limits);
    // With the default limits.
    [[nodiscard]] static std::optional<Result> climbFrom(const FileURL& program, const FileURL& top, const Evidence& evidence);

    // The files in `top` or below it that may be programs (ExecutableFile::mayBeProgramAt), those
    // of the shallowest folders that hold any, in name order, links never followed. Empty for a
    // folder that holds none; none when what it holds cannot be told within `limits`.
    [[nodiscard]] static std::optional<std::vector<FileURL>> shallowestPrograms(const FileURL& top, Limits limits);
};
