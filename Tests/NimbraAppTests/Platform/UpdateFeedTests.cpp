/*
 * Tests the update code on fixed samples, without a network: checking an archive's signature,
 * reading a feed into releases, and ordering versions. The same sample signature serves the
 * signature test and the feed entries that release() builds.
 */
#include "NimbraApp/Platform/UpdateFeed.h"
#include "NimbraApp/Platform/UpdateSignature.h"
#include "NimbraAppTests/Platform/SignedArchiveSample.h"

#include <gtest/gtest.h>

namespace {

TEST(UpdateSignatureTests, AcceptsOnlyTheSignedBytesUnderTheRightKey)
{
    const auto key = UpdateSignature::publicKey(publicKeyBase64);
    ASSERT_TRUE(key);
    const QByteArray signature = QByteArray::fromBase64(signatureBase64);
    EXPECT_TRUE(UpdateSignature::verify(archiveBytes, signature, *key));

    // Each refusal below changes one thing and keeps the rest valid: one byte of the archive, one
    // bit of the key, or the length of the signature, which for Ed25519 is 64 bytes.
    QByteArray tampered = archiveBytes;
    tampered[0] = 'k';
    EXPECT_FALSE(UpdateSignature::verify(tampered, signature, *key));
    QByteArray otherKey = *key;
    otherKey[5] = char(otherKey[5] ^ 1);
    EXPECT_FALSE(UpdateSignature::verify(archiveBytes, signature, otherKey));
    EXPECT_FALSE(UpdateSignature::verify(archiveBytes, signature.left(63), *key));

    // Well-formed Base64, but eight characters with one pad give 5 bytes where an Ed25519 key has
    // 32. The next text is not Base64 at all.
    EXPECT_FALSE(UpdateSignature::publicKey("c2hvcnQ="));
    EXPECT_FALSE(UpdateSignature::publicKey("not base64 at all!"));
}

// With the default signature and an https address the entry is usable, so a caller spoils one
// argument at a time. The length 22 is the size of archiveBytes.
QByteArray release(const char* version, const char* url, const QByteArray& signature = signatureBase64)
{
    return QByteArray("<release version=\"") + version + "\" build=\"7\"><archive url=\"" + url + "\" length=\"22\" signature=\""
        + signature + "\"/><notes url=\"https://korvane.example/notes\"/></release>";
}

TEST(UpdateFeedTests, ReadsReleasesAndSkipsUnusableOnes)
{
    // Of these five elements only the first may survive: the others have a plain http address, a
    // signature of the wrong size, no version, or an unknown name.
    const QByteArray feed = "<?xml version=\"1.0\"?><updates>" + release("1.5.0", "https://dl.korvane.example/k-1.5.0.tar.gz")
        + release("1.6.0", "http://dl.korvane.example/plain.tar.gz") + release("1.7.0", "https://dl.korvane.example/x", "c2hvcnQ=")
        + release("", "https://dl.korvane.example/noversion") + "<unknown/></updates>";
    const auto releases = UpdateFeed::parse(feed);
    ASSERT_TRUE(releases);
    ASSERT_EQ(releases->size(), 1u);
    const UpdateRelease& r = releases->front();
    EXPECT_EQ(r.version, "1.5.0");
    EXPECT_EQ(r.build, "7");
    EXPECT_EQ(r.archiveURL, QUrl("https://dl.korvane.example/k-1.5.0.tar.gz"));
    EXPECT_EQ(r.archiveLength, 22);
    EXPECT_EQ(r.signature, QByteArray::fromBase64(signatureBase64));
    EXPECT_EQ(r.notesURL, QUrl("https://korvane.example/notes"));

    // A feed that is cut off, has another root element or is empty gives no result at all, unlike
    // one whose entries are merely skipped.
    EXPECT_FALSE(UpdateFeed::parse("<updates><release"));
    EXPECT_FALSE(UpdateFeed::parse("<rss/>"));
    EXPECT_FALSE(UpdateFeed::parse(""));
}

TEST(UpdateFeedTests, VersionsCompareByNumericComponents)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Components compare as numbers (10 above 2) and missing ones count as zero. A suffix ranks
    // below the plain version, yet 1.5.0-beta stays above 1.4.9. The twenty-digit component does
    // not fit in 64 bits and must still compare as the larger.
    const Case cases[] = {
        {"1.4.10", "1.4.2", 1}, {"1.5", "1.5.0", 0}, {"2.0", "10.0", -1}, {"1.5.0-beta", "1.5.0", -1},
        {"1.5.0-beta", "1.4.9", 1}, {"1.02", "1.2", 0}, {"99999999999999999999.1", "2.0", 1},
        {"1.5.0b2", "1.5.0b10", -1}, {" 1.2 ", "1.2", 0}, {"", "0.0.1", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpdateFeed::compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;

    // The newest release sits in the middle, so picking the first or last newer one would fail. An
    // equal version does not count as newer.
    std::vector<UpdateRelease> releases(3);
    releases[0].version = "1.4.9";
    releases[1].version = "1.6.0";
    releases[2].version = "1.5.3";
    EXPECT_EQ(UpdateFeed::newestAfter(releases, "1.5.0")->version, "1.6.0");
    EXPECT_FALSE(UpdateFeed::newestAfter(releases, "1.6.0"));
}

} // namespace
