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
// and its name: a folder's path is held once for all the kept copies in it.
//
// Filled by one thread (folders, kept copies, offered copies, then seal); once sealed, any number
// of threads may read it.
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
    // Room for `kept` kept copies and `copies` offered ones.
    DuplicateAnchors(std::size_t kept, std::size_t copies);

    // A folder that kept copies lie in; its number for addKept.
    std::uint32_t addFolder(FileURL folder);
    // The kept copy `name` in folder number `folder`; its number for addCopy.
    std::uint32_t addKept(std::uint32_t folder, std::string_view name, std::int64_t logicalBytes,
                          const DuplicateFileHasher::Digest& sha256);
    // The offered copy `id` stands for kept copy number `kept`.
    void addCopy(const QUuid& id, std::uint32_t kept) { copies_.push_back({id, kept}); }
    // Readies the lookup once every copy was added.
    void seal();

    // The number of the kept copy behind the offered copy `id`; none for an id that no offered copy had.
    [[nodiscard]] std::optional<std::uint32_t> keptNumber(const QUuid& id) const;
    [[nodiscard]] Anchor kept(std::uint32_t number) const;
    // The kept copy behind the offered copy `id`; none for an id that no offered copy had.
    [[nodiscard]] std::optional<Anchor> find(const QUuid& id) const;
    // The offered copies.
    [[nodiscard]] std::size_t size() const noexcept { return copies_.size(); }

private:
    struct Kept {
        std::uint32_t folder = 0;
        std::uint32_t nameOffset = 0; // in names_, followed by a NUL
        std::int64_t logicalBytes = 0;
        DuplicateFileHasher::Digest sha256{};
    };
    struct Copy {
        QUuid id;
        std::uint32_t kept = 0;
    };

    std::vector<FileURL> folders_;
    std::string names_;
    std::vector<Kept> kept_;
    std::vector<Copy> copies_; // by id once sealed
};
