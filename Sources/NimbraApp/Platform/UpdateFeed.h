#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

// One release offered by the update feed. The signature is the Ed25519 signature of the archive's
// bytes, made with the key whose public half this build carries.
struct UpdateRelease {
    QString version;
    QString build;
    QUrl archiveURL;
    std::optional<qint64> archiveLength;
    QByteArray signature;
    std::optional<QUrl> notesURL;

    friend bool operator==(const UpdateRelease&, const UpdateRelease&) = default;
};

// The update feed: an XML document
//   <updates><release version="1.5.0" build="60">
//     <archive url="https://…" length="123" signature="base64"/> <notes url="https://…"/>
//   </release></updates>
// Releases without a version, an https archive URL or a 64-byte signature are skipped.
class UpdateFeed {
public:
    // None when the text is not a well-formed feed.
    static std::optional<std::vector<UpdateRelease>> parse(const QByteArray& xml);
    // Dot-separated components compared by their leading number; missing components count as 0,
    // so "1.5" equals "1.5.0". A suffix after the number marks a pre-release ("1.5.0-beta" and
    // "1.5.0b2" come before "1.5.0"; "b2" before "b10"). -1, 0 or 1.
    static int compareVersions(const QString& a, const QString& b);
    // The only kind of address updates come from.
    static bool isHttpsWithHost(const QUrl& url);
    // The highest release above the current version, if any.
    static std::optional<UpdateRelease> newestAfter(const std::vector<UpdateRelease>& releases, const QString& currentVersion);
};
