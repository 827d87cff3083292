#pragma once

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Files/DirectorySizeLister.h"

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What programs keep in their cache folders besides what they can fetch or compute again: the
// user's unsaved work and what they learnt from the user. An entry of the caches folder is judged
// by what it holds, to its last file, while it is measured (the measuring walk shows the judgement
// every name it lists). An entry holding any of these is still offered whole, but with caution,
// unselected, under a note that says what it holds:
//
//   what it holds                        told by
//   autosaved and recovery copies        a file or folder named so: autosave(s), auto-save,
//                                        automatic-save-*, recovery, unsaved; swap files (*.swp,
//                                        *.kate-swp); an editor's #autosave#
//   drafts                               a file or folder named draft(s)
//   documents and drawings               a file a cache never holds: office and text documents
//                                        (.odt, .docx, .rtf ...), paintings and drawings (.ora, .kra,
//                                        .xcf, .psd, .xopp ...), an SVG that a drawing editor wrote
//   a local history of edits            LocalHistory, local-history, undo folders
//   saved sessions                       a file or folder named sessions, saved-session
//   learnt words                         a user dictionary: user_*.db, user-1.0.db, userdict ...
//   backups                              backup(s), *.bak, name~
//   files received over Bluetooth        the entry obexd itself
//
// Names go by words ("LocalHistory" is local + history, "automatic-save-x.svg" automatic + save),
// so "draft7" or "lxsession" say nothing. Files of program code (*.py, *.js ...) are never judged by
// their names, nor is anything inside a tree of installed packages or a repository (node_modules,
// site-packages, .git ...), which a cache downloads whole. Links are never followed. An SVG is read
// (its first 4 KiB) to tell a drawing from an icon; an entry with more SVGs than maximumReadFiles
// is one that holds too many files to check each one, and is offered with caution too.
namespace CacheUserData {

// The files read at most for one entry.
inline constexpr int maximumReadFiles = 256;

// The judgement of one entry, made while a size walk lists what it holds.
class Judgement final : public ListingWatch {
public:
    // Judges the entry's own name; `type` is the S_IFMT bits of its lstat.
    Judgement(const FileURL& entry, mode_t type);

    [[nodiscard]] bool watches(std::string_view folder) const override;
    void saw(std::string_view folder, std::string_view name, mode_t type) override;

    // Once the walk is over: reads what names could not decide and says what the entry holds; none
    // for a cache that holds only what its program makes again.
    [[nodiscard]] std::optional<QString> note();

private:
    void judge(std::string_view folder, std::string_view name, mode_t type, bool topLevel);

    std::string root_;
    std::atomic<unsigned> held_{0};
    std::mutex mutex_;
    std::vector<std::string> toRead_; // the files whose beginning decides
};

// An entry measured and judged in one walk.
struct Measured {
    ApfsSizeCalculator::Measurement measurement;
    std::optional<QString> note;
};
[[nodiscard]] Measured measure(const FileURL& entry, const ApfsSizeCalculator::CancelCheck& isCancelled = {});

// The note of an entry, judged anew (the clean asks again before it removes a cache offered as
// one); none for a plain cache or a missing entry.
[[nodiscard]] std::optional<QString> note(const FileURL& entry);
// Every note, for the translation tables.
[[nodiscard]] QStringList notes();

} // namespace CacheUserData
