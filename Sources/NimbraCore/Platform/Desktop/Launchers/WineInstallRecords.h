#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

#include <optional>
#include <vector>

// What a Windows installer recorded of what it installed into a Wine prefix, as the prefix's
// registry files keep it ("system.reg" for the machine, "user.reg" for the user's own installs):
// each key below Software\Microsoft\Windows\CurrentVersion\Uninstall (also below Wow6432Node) with
// its InstallLocation, UninstallString and DisplayIcon, read as text and never run. Each Windows
// path is taken as WineLauncher takes one, on the prefix's own drive only; one that leads nowhere
// there is left out. Only reads (each file 16 MiB at most); any thread.
namespace WineInstallRecords {

struct Record {
    QString key;                       // the key's last part ("Notepad++", "{GUID}_is1")
    std::optional<FileURL> location;   // the folder it was installed in
    std::optional<FileURL> uninstaller; // the program its UninstallString runs
    std::optional<FileURL> icon;       // the file its DisplayIcon names
    friend bool operator==(const Record&, const Record&) = default;
};

[[nodiscard]] std::vector<Record> read(const FileURL& prefix);

// The record whose folder holds the program (or whose uninstaller or icon lies beside it, where it
// names no folder); none when no record does.
[[nodiscard]] std::optional<Record> covering(const std::vector<Record>& records, const FileURL& program);

// The files the installer's own uninstall log names inside the folder it recorded: the log Inno
// Setup keeps beside its uninstaller ("unins000.dat" of "unins000.exe", told by its header), which
// lists every file it installed; the log and the uninstaller's messages ("unins000.msg") are its
// own too. Its Windows paths are read from its strings, in UTF-16 and in
// ANSI, each taken as the registry's are; a path that leads to no regular file inside the recorded
// folder is left out, as is everything where the uninstaller keeps no such log (an NSIS
// uninstaller keeps its list inside itself). Reads the log 16 MiB at most.
[[nodiscard]] std::vector<FileURL> loggedFiles(const Record& record, const FileURL& prefix);

} // namespace WineInstallRecords
