#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Scanners/Personal/DuplicateFileHasher.h"

#include <QUuid>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The kept copies behind the duplicates a scan offered, looked up by the candidate id of an offered
// copy. A search where most files are copies holds tens of thousands of them until the next scan,
// so each kept copy is held once, however many offered copies stand for it, as its folder's number
// and its name: a folder's path is held once for all the kept copies in it. The offered copies'
// ids are made here, one drawn for the scan and the others counted on from it, so that an id finds
// its kept copy by its place and an offered copy costs only the number of its kept copy.
//
// Filled by one thread (folders, kept copies, then the offered copies); once they were set, any
// number of threads may read it.
class DuplicateAnchors {
public:
    // The kept copy behind one or more offered duplicates.
    struct Anchor {
        FileURL url;
        std::int64_t logicalBytes = 0; // its length when the scan hashed it
        DuplicateFileHasher::Digest sha256{};

        friend bool operator==(const Anchor&, const Anchor&) = default;
    };

    DuplicateAnchors() = default;
    // Room for `kept` kept copies.
    explicit DuplicateAnchors(std::size_t kept);

    // A folder that kept copies lie in; its number for addKept.
    std::uint32_t addFolder(FileURL folder);
    // The kept copy `name` in folder number `folder`; its number for setCopies.
    std::uint32_t addKept(std::uint32_t folder, std::string_view name, std::int64_t logicalBytes,
                          const DuplicateFileHasher::Digest& sha256);
    // The offered copies, each given by the number of the kept copy it stands for, once every kept
    // copy was added; their ids are drawn afresh (copyId).
    void setCopies(std::vector<std::uint32_t> keptOfCopies);
    // The id of offered copy number `copy` (its place in setCopies' list), and its kept copy's number.
    [[nodiscard]] QUuid copyId(std::size_t copy) const;
    [[nodiscard]] std::uint32_t keptOf(std::size_t copy) const { return keptOfCopies_[copy]; }

    // The number of the kept copy behind the offered copy `id`; none for an id that no offered copy had.
    [[nodiscard]] std::optional<std::uint32_t> keptNumber(const QUuid& id) const;
    [[nodiscard]] Anchor kept(std::uint32_t number) const;
    // The kept copy behind the offered copy `id`; none for an id that no offered copy had.
    [[nodiscard]] std::optional<Anchor> find(const QUuid& id) const;
    // The offered copies.
    [[nodiscard]] std::size_t size() const noexcept { return keptOfCopies_.size(); }

private:
    struct Kept {
        std::uint32_t folder = 0;
        std::uint32_t nameOffset = 0; // in names_, followed by a NUL
        std::int64_t logicalBytes = 0;
        DuplicateFileHasher::Digest sha256{};
    };

    std::vector<FileURL> folders_;
    std::string names_;
    std::vector<Kept> kept_;
    std::vector<std::uint32_t> keptOfCopies_; // of each offered copy
    QUuid firstId_;                           // the id of offered copy 0; the others count on in data1
};
