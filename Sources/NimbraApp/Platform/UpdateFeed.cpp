/*
 * Turns the XML feed into a list of usable releases and finds the highest one above a given
 * version. Parsing drops incomplete releases one by one but rejects the whole text on an XML
 * error. Versions are compared component by component, first by leading number, then by suffix.
 */
#include "NimbraApp/Platform/UpdateFeed.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace {

constexpr qsizetype signatureSize = 64;

void readReleaseChildren(QXmlStreamReader& xml, UpdateRelease& release)
{
    // Expects the reader on the release's start tag and leaves it at the matching end tag, so
    // parse can go on with the next release.
    while (xml.readNextStartElement()) {
        const auto attributes = xml.attributes();
        if (xml.name() == u"archive") {
            release.archiveURL = QUrl(attributes.value(QLatin1String("url")).toString(), QUrl::StrictMode);
            bool ok = false;
            const qint64 length = attributes.value(QLatin1String("length")).toLongLong(&ok);
            // A missing, malformed or negative length stays unset, which leaves the download with
            // the general size limit.
            if (ok && length >= 0)
                release.archiveLength = length;
            release.signature = QByteArray::fromBase64(attributes.value(QLatin1String("signature")).toLatin1());
        } else if (xml.name() == u"notes") {
            const QUrl notes(attributes.value(QLatin1String("url")).toString(), QUrl::StrictMode);
            if (UpdateFeed::isHttpsWithHost(notes))
                release.notesURL = notes;
        }
        // Moves past the child's end tag, so nested elements aren't taken for children of the
        // release.
        xml.skipCurrentElement();
    }
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

QStringView takeRun(QStringView& text)
{
    // The text must not be empty. "b10" gives "b" and leaves "10" for the next call.
    const bool digits = isAsciiDigit(text.front());
    qsizetype length = 1;
    while (length < text.size() && isAsciiDigit(text.at(length)) == digits)
        ++length;
    const QStringView run = text.left(length);
    text = text.mid(length);
    return run;
}

int compareNumbers(QStringView a, QStringView b)
{
    // Comparing digits as text avoids overflow on long numbers. Leading zeros go first, keeping
    // one digit, so a longer number is a larger one: "007" becomes "7" and sorts before "10".
    while (a.size() > 1 && a.front() == u'0')
        a = a.mid(1);
    while (b.size() > 1 && b.front() == u'0')
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Digit runs by value, other runs as text: "b2" before "b10".
int compareNatural(QStringView a, QStringView b)
{
    while (!a.isEmpty() && !b.isEmpty()) {
        const QStringView left = takeRun(a);
        const QStringView right = takeRun(b);
        const bool numeric = isAsciiDigit(left.front()) && isAsciiDigit(right.front());
        const int order = numeric ? compareNumbers(left, right) : left.compare(right);
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    // With all shared runs equal, the text that ends first sorts first: "b" before "b2".
    return a.isEmpty() ? (b.isEmpty() ? 0 : -1) : 1;
}

// A suffix after the number marks a pre-release: "0-beta" and "0b2" come before "0".
int compareComponents(QStringView a, QStringView b)
{
    qsizetype leftDigits = 0;
    while (leftDigits < a.size() && isAsciiDigit(a.at(leftDigits)))
        ++leftDigits;
    qsizetype rightDigits = 0;
    while (rightDigits < b.size() && isAsciiDigit(b.at(rightDigits)))
        ++rightDigits;
    // A component without leading digits counts as number 0 and keeps all its text as suffix.
    const QStringView leftNumber = leftDigits ? a.left(leftDigits) : QStringView(u"0");
    const QStringView rightNumber = rightDigits ? b.left(rightDigits) : QStringView(u"0");
    if (const int order = compareNumbers(leftNumber, rightNumber); order != 0)
        return order;
    const QStringView leftRest = a.mid(leftDigits);
    const QStringView rightRest = b.mid(rightDigits);
    // For "0b2" against "0" the numbers tie, and the side without a suffix wins.
    if (leftRest.isEmpty() != rightRest.isEmpty())
        return leftRest.isEmpty() ? 1 : -1;
    return compareNatural(leftRest, rightRest);
}

} // namespace

std::optional<std::vector<UpdateRelease>> UpdateFeed::parse(const QByteArray& text)
{
    QXmlStreamReader xml(text);
    if (!xml.readNextStartElement() || xml.name() != u"updates")
        return std::nullopt;
    std::vector<UpdateRelease> releases;
    while (xml.readNextStartElement()) {
        if (xml.name() != u"release") {
            xml.skipCurrentElement();
            continue;
        }
        UpdateRelease release;
        release.version = xml.attributes().value(QLatin1String("version")).toString().trimmed();
        release.build = xml.attributes().value(QLatin1String("build")).toString().trimmed();
        readReleaseChildren(xml, release);
        // The release has been read to its end by now, so skipping it doesn't disturb the loop.
        if (!release.version.isEmpty() && UpdateFeed::isHttpsWithHost(release.archiveURL) && release.signature.size() == signatureSize)
            releases.push_back(std::move(release));
    }
    // A broken document ends the loops just as a closing tag does; without this check a truncated
    // feed would pass as a shorter list. A feed with no usable release gives an empty list, not
    // none.
    if (xml.hasError())
        return std::nullopt;
    return releases;
}

bool UpdateFeed::isHttpsWithHost(const QUrl& url)
{
    return url.isValid() && url.scheme().toLower() == u"https" && !url.host().isEmpty();
}

int UpdateFeed::compareVersions(const QString& a, const QString& b)
{
    const QStringList left = a.trimmed().split(u'.');
    const QStringList right = b.trimmed().split(u'.');
    // Runs to the longer list with empty text for missing parts: for "1.5" against "1.5.0" the
    // last step compares "" with "0", a tie.
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const QString none;
        if (const int order = compareComponents(i < left.size() ? left[i] : none, i < right.size() ? right[i] : none); order != 0)
            return order;
    }
    return 0;
}

std::optional<UpdateRelease> UpdateFeed::newestAfter(const std::vector<UpdateRelease>& releases, const QString& currentVersion)
{
    std::optional<UpdateRelease> newest;
    for (const UpdateRelease& release : releases) {
        if (compareVersions(release.version, currentVersion) <= 0)
            continue;
        // Strictly greater, so the first of several equal versions is kept. Pre-releases compete
        // too.
        if (!newest || compareVersions(release.version, newest->version) > 0)
            newest = release;
    }
    return newest;
}
