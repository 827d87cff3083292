#pragma once

#include <QHashFunctions>
#include <QString>

#include <compare>
#include <functional>
#include <string>
#include <string_view>

// A file-system location, held as the exact bytes of its path so that names which are not valid
// UTF-8 survive the trip from a scan to a removal. The path is kept as given (dot components and
// repeated separators included: judging them is the safety guard's job) except that trailing
// separators are dropped, "/" itself excepted. An empty value means "no location".
class FileURL {
public:
    FileURL() = default;

    static FileURL fromPath(const QString& path);
    static FileURL fromNative(std::string bytes);

    [[nodiscard]] bool isEmpty() const noexcept { return bytes_.empty(); }
    [[nodiscard]] bool isAbsolute() const noexcept { return !bytes_.empty() && bytes_.front() == '/'; }
    // The exact bytes, for system calls.
    [[nodiscard]] const std::string& native() const noexcept { return bytes_; }
    [[nodiscard]] const char* c_str() const noexcept { return bytes_.c_str(); }
    // The display and text form: decoded as UTF-8, without a trailing separator.
    [[nodiscard]] QString path() const;

    // Appends one component (or a relative path) with a single separator between.
    [[nodiscard]] FileURL appending(const QString& component) const;
    [[nodiscard]] FileURL appendingNative(std::string_view component) const;
    // The parent folder; "/" for a top-level entry and for "/" itself, empty for a bare name.
    [[nodiscard]] FileURL deletingLastComponent() const;
    [[nodiscard]] QString lastComponent() const;
    [[nodiscard]] std::string lastComponentNative() const;

    friend bool operator==(const FileURL&, const FileURL&) = default;
    friend std::strong_ordering operator<=>(const FileURL& a, const FileURL& b) { return a.bytes_ <=> b.bytes_; }

private:
    explicit FileURL(std::string bytes);
    std::string bytes_;
};

inline size_t qHash(const FileURL& url, size_t seed = 0) noexcept
{
    return qHash(QByteArrayView(url.native().data(), qsizetype(url.native().size())), seed);
}

template <>
struct std::hash<FileURL> {
    size_t operator()(const FileURL& url) const noexcept { return std::hash<std::string>{}(url.native()); }
};
