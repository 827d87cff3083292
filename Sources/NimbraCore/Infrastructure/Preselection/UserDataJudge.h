#pragma once

#include "NimbraCore/Infrastructure/Preselection/UserDataNames.h"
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
#include <utility>
#include <vector>

// The one judge of whether an offered item may start ticked, asked by every path that offers one:
// App Caches for each entry of the caches folder, an application's leftovers and the orphaned
// folders. It judges what the item holds, to its last file, while the item is measured (the
// measuring walk shows the judgement every name it lists): programs keep more than what they can
// fetch or compute again (the user's unsaved work, what they learnt from the user, the history of
// what the user typed). An item holding any of these is still offered whole, but with caution,
// unselected, under a note that says what it holds; so is one it could not judge: one with a part
// that could not be read, or with more files to read than maximumReadFiles. No evidence, no tick.
//
// What names say is in UserDataNames, what first bytes say in FileHead. A log whose lines read as a
// chat or mail (a chat program's logs in its data folder) is the user's conversations, under the
// note App Logs gives a log that may hold them. Besides them: obexd, the
// Bluetooth file-transfer service, keeps the files it received in an item of its own name. Nothing
// inside a tree of installed packages or a repository (node_modules, site-packages, .git ...) is
// judged, and links are never followed.
namespace UserDataJudge {

// The files read at most for one item.
inline constexpr int maximumReadFiles = 256;

// The judgement of one item, made while a size walk lists what it holds.
class Judgement final : public ListingWatch {
public:
    // Judges the item's own name; `type` is the S_IFMT bits of its lstat.
    Judgement(const FileURL& item, mode_t type);

    [[nodiscard]] bool watches(std::string_view folder) const override;
    void saw(std::string_view folder, std::string_view name, mode_t type) override;
    // The walk could not read all of the item.
    void sawUnreadable();

    // Once the walk is over: reads what names could not decide and says what the item holds; none
    // for an item that holds only what its program makes again.
    [[nodiscard]] std::optional<QString> note();

private:
    void judge(std::string_view folder, std::string_view name, mode_t type, bool topLevel);
    // Whether the folder (a path the walk lists) is, or lies in, a log folder of the item.
    [[nodiscard]] bool isInLogFolder(std::string_view folder) const;
    [[nodiscard]] unsigned heldByReading();

    std::string root_;
    std::size_t nameStart_ = 0; // where the item's own name begins in root_
    std::atomic<unsigned> held_{0};
    std::mutex mutex_;
    std::vector<std::pair<std::string, UserDataNames::Reading>> toRead_; // the files whose beginning decides
};

// An item measured and judged in one walk.
struct Measured {
    ApfsSizeCalculator::Measurement measurement;
    std::optional<QString> note;
};
[[nodiscard]] Measured measure(const FileURL& item, const ApfsSizeCalculator::CancelCheck& isCancelled = {});

// The note of an item, judged anew (the clean asks again before it removes a cache offered as
// one); none for a plain cache or a missing item.
[[nodiscard]] std::optional<QString> note(const FileURL& item);
// What an offered item's note begins with, as App Caches shows it: the judgement's note, then
// the line that names the folders that could not be read; none for an item that may start ticked.
[[nodiscard]] std::optional<QString> offeredNote(const Measured& measured);
// Every note, for the translation tables.
[[nodiscard]] QStringList notes();

} // namespace UserDataJudge
