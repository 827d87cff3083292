#include "NimbraCore/Models/Files/FileURL.h"

#include <QFile>

FileURL::FileURL(std::string bytes) : bytes_(std::move(bytes))
{
    while (bytes_.size() > 1 && bytes_.back() == '/')
        bytes_.pop_back();
}

FileURL FileURL::fromPath(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    return FileURL(std::string(encoded.constData(), size_t(encoded.size())));
}

FileURL FileURL::fromNative(std::string bytes)
{
    return FileURL(std::move(bytes));
}

QString FileURL::path() const
{
    return QFile::decodeName(QByteArray(bytes_.data(), qsizetype(bytes_.size())));
}

FileURL FileURL::appending(const QString& component) const
{
    const QByteArray encoded = QFile::encodeName(component);
    return appendingNative(std::string_view(encoded.constData(), size_t(encoded.size())));
}

FileURL FileURL::appendingNative(std::string_view component) const
{
    while (!component.empty() && component.front() == '/')
        component.remove_prefix(1);
    if (component.empty())
        return *this;
    // Sized once: a copy grown by the append would keep up to twice the room it needs, and scans
    // keep such paths by the hundred thousand.
    std::string joined;
    joined.reserve(bytes_.size() + 1 + component.size());
    joined = bytes_;
    if (joined.empty() || joined.back() != '/')
        joined.push_back('/');
    joined.append(component);
    return FileURL(std::move(joined));
}

FileURL FileURL::deletingLastComponent() const
{
    const auto slash = bytes_.rfind('/');
    if (slash == std::string::npos)
        return {};
    if (slash == 0)
        return FileURL("/");
    return FileURL(bytes_.substr(0, slash));
}

std::string FileURL::lastComponentNative() const
{
    if (bytes_ == "/")
        return "/";
    const auto slash = bytes_.rfind('/');
    return slash == std::string::npos ? bytes_ : bytes_.substr(slash + 1);
}

QString FileURL::lastComponent() const
{
    const std::string name = lastComponentNative();
    return QFile::decodeName(QByteArray(name.data(), qsizetype(name.size())));
}
