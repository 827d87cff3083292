#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <QString>

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

// The private folder of one administrator-approved run: "nimbra-priv-" + an upper-case UUID, mode
// 0700, holding "manifest.tsv" (mode 0600) and, once the user cancels the run, an empty "cancel"
// (mode 0600), which tells the root side to start no package manager any more. Made fresh (never an
// existing folder), written through descriptors, and removed with its files when the value goes
// away. Used by one thread, but for requestCancel, which any thread may call while it lives.
class PrivilegedRunFolder {
public:
    static constexpr std::string_view namePrefix = "nimbra-priv-";
    static constexpr const char* manifestName = "manifest.tsv";
    static constexpr const char* cancelName = "cancel";

    PrivilegedRunFolder() = default;
    ~PrivilegedRunFolder();
    PrivilegedRunFolder(const PrivilegedRunFolder&) = delete;
    PrivilegedRunFolder& operator=(const PrivilegedRunFolder&) = delete;

    // Makes the folder in `parent` and writes the manifest; the problem, for the user, or none.
    [[nodiscard]] std::optional<QString> create(const FileURL& parent, const std::string& manifestText);

    [[nodiscard]] const FileURL& folder() const noexcept { return folder_; }
    [[nodiscard]] const FileURL& manifest() const noexcept { return manifest_; }
    // The SHA-256 of the manifest as written, 64 lower-case hexadecimal digits.
    [[nodiscard]] const std::string& sha256() const noexcept { return sha256_; }

    // Leaves the cancel file in the folder, once; nothing before the folder is made.
    void requestCancel();

    // "nimbra-priv-" followed by a UUID in its upper-case text form without braces.
    [[nodiscard]] static bool isFolderName(std::string_view name);
    [[nodiscard]] static std::string sha256Hex(std::string_view bytes);

private:
    [[nodiscard]] std::optional<QString> writeManifest(const std::string& text);

    OwnedDescriptor folderFD_;
    FileURL folder_;
    FileURL manifest_;
    std::string sha256_;
    bool wroteManifest_ = false;
    std::atomic<bool> cancelled_{false};
};
