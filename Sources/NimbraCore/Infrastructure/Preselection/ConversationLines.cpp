#include "NimbraCore/Infrastructure/Preselection/ConversationLines.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string_view>

namespace {

using TextView = std::string_view;

bool isDigitByte(char c)
{
    return c >= '0' && c <= '9';
}

bool isAsciiLetter(char c)
{
    const char lower = char(c | 0x20);
    return lower >= 'a' && lower <= 'z';
}

bool isLineBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool equalsIgnoringCase(TextView a, TextView b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return x == y || (isAsciiLetter(x) && isAsciiLetter(y) && (x | 0x20) == (y | 0x20));
           });
}

template <size_t N>
bool equalsOneOf(TextView word, const TextView (&names)[N])
{
    const auto equal = [word](TextView name) { return equalsIgnoringCase(word, name); };
    return std::any_of(std::begin(names), std::end(names), equal);
}

// --- A time at the start of a line ---------------------------------------------------------------
// Each reader consumes what it recognises by advancing `i`, and nothing when it fails.

// Compared one by one, the set's length known to the compiler: a handful of characters, which a
// library search costs more than.
template <size_t N>
bool isOneOf(char c, const char (&set)[N])
{
    for (size_t k = 0; k + 1 < N; ++k) {
        if (set[k] == c)
            return true;
    }
    return false;
}

template <size_t N>
bool takeCharOf(TextView s, size_t& i, const char (&set)[N])
{
    if (i < s.size() && isOneOf(s[i], set)) {
        ++i;
        return true;
    }
    return false;
}

bool takeChar(TextView s, size_t& i, char c)
{
    if (i < s.size() && s[i] == c) {
        ++i;
        return true;
    }
    return false;
}

bool skipBlanks(TextView s, size_t& i)
{
    const size_t start = i;
    while (i < s.size() && isLineBlank(s[i]))
        ++i;
    return i > start;
}

// Between `least` and `most` digits, not followed by another.
bool takeDigits(TextView s, size_t& i, size_t least, size_t most)
{
    size_t n = 0;
    while (i + n < s.size() && n < most && isDigitByte(s[i + n]))
        ++n;
    if (n < least || (i + n < s.size() && isDigitByte(s[i + n])))
        return false;
    i += n;
    return true;
}

// One of the three-letter English names, not followed by a letter ("Mon", "Jan").
template <size_t N>
bool shortName(TextView s, size_t& i, const TextView (&names)[N])
{
    if (i + 3 > s.size() || (i + 3 < s.size() && isAsciiLetter(s[i + 3])))
        return false;
    if (!equalsOneOf(s.substr(i, 3), names))
        return false;
    i += 3;
    return true;
}

constexpr TextView weekdayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr TextView monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// 2024-01-31, 2024/01/31, 31.01.2024, 1/31/24.
bool numericDate(TextView s, size_t& i)
{
    size_t j = i;
    if (takeDigits(s, j, 4, 4) && takeCharOf(s, j, "-/.") && takeDigits(s, j, 1, 2) && takeCharOf(s, j, "-/.")
        && takeDigits(s, j, 1, 2)) {
        i = j;
        return true;
    }
    j = i;
    if (takeDigits(s, j, 1, 2) && takeCharOf(s, j, "-/.") && takeDigits(s, j, 1, 2) && takeCharOf(s, j, "-/.")
        && takeDigits(s, j, 2, 4)) {
        i = j;
        return true;
    }
    return false;
}

// "Jan 01", "Mon Jan  1", "Mon Jan 1 2024".
bool namedDate(TextView s, size_t& i)
{
    size_t j = i;
    if (size_t k = j; shortName(s, k, weekdayNames) && skipBlanks(s, k))
        j = k;
    if (!shortName(s, j, monthNames) || !skipBlanks(s, j) || !takeDigits(s, j, 1, 2))
        return false;
    if (size_t k = j; skipBlanks(s, k) && takeDigits(s, k, 4, 4) && !(k < s.size() && s[k] == ':'))
        j = k;
    i = j;
    return true;
}

// "Z", "+0000", "+02:00", "+02", " -0500".
bool zoneOffset(TextView s, size_t& i)
{
    size_t j = i;
    if (takeChar(s, j, 'Z')) {
        if (j < s.size() && isAsciiLetter(s[j]))
            return false;
        i = j;
        return true;
    }
    takeChar(s, j, ' ');
    if (!takeCharOf(s, j, "+-"))
        return false;
    const size_t digitsStart = j;
    if (!takeDigits(s, j, 2, 4) || j - digitsStart == 3)
        return false;
    if (size_t k = j; j - digitsStart == 2 && takeChar(s, k, ':') && takeDigits(s, k, 2, 2))
        j = k;
    i = j;
    return true;
}

constexpr TextView meridiems[] = {"AM", "PM"};

// 9:05, 12:00:00, 12:00:00.123, 12:00:00,123+0100, 12:00:00 PM, and a year after it as ctime writes one.
bool clockTime(TextView s, size_t& i)
{
    size_t j = i;
    if (!takeDigits(s, j, 1, 2) || !takeChar(s, j, ':') || !takeDigits(s, j, 2, 2))
        return false;
    if (size_t k = j; takeChar(s, k, ':') && takeDigits(s, k, 2, 2)) {
        j = k;
        if (size_t f = j; takeCharOf(s, f, ".,") && takeDigits(s, f, 1, 9))
            j = f;
    }
    zoneOffset(s, j);
    if (size_t k = j; skipBlanks(s, k) && k + 2 <= s.size() && equalsOneOf(s.substr(k, 2), meridiems)
        && (k + 2 == s.size() || !isAsciiLetter(s[k + 2])))
        j = k + 2;
    if (size_t k = j; skipBlanks(s, k) && takeDigits(s, k, 4, 4) && !(k < s.size() && s[k] == ':'))
        j = k;
    i = j;
    return true;
}

// "[    25.404]": seconds since the machine started, as the kernel and the X server write them.
bool secondsSinceStart(TextView s, size_t& i, char close)
{
    size_t j = i;
    while (j < s.size() && s[j] == ' ')
        ++j;
    if (!takeDigits(s, j, 1, 12) || !takeChar(s, j, '.') || !takeDigits(s, j, 1, 9) || !takeChar(s, j, close))
        return false;
    i = j;
    return true;
}

// One group of a time stamp, bracketed or bare: a date and a time, a time, or (bracketed) a date
// alone or seconds since start. `timed` is set when it holds a time.
bool stampGroup(TextView s, size_t& i, bool& timed)
{
    size_t j = i;
    char close = 0;
    if (takeChar(s, j, '['))
        close = ']';
    else if (takeChar(s, j, '('))
        close = ')';
    if (close && secondsSinceStart(s, j, close)) {
        i = j;
        timed = true;
        return true;
    }
    const bool date = numericDate(s, j) || namedDate(s, j);
    size_t t = j;
    if (date && !takeChar(s, t, 'T')) {
        takeChar(s, t, ',');
        skipBlanks(s, t);
    }
    const bool time = clockTime(s, t);
    if (time)
        j = t;
    if (!date && !time)
        return false;
    if (close ? !takeChar(s, j, close) : !time || (j < s.size() && !isLineBlank(s[j])))
        return false;
    i = j;
    timed = timed || time;
    return true;
}

// Where the text of a line begins after a time stamp of up to two groups ("[Mon Jan 1 2024]
// [12:00:00]") and the blanks after it; 0 when the line begins with no time.
size_t textAfterStamp(TextView line)
{
    size_t i = 0;
    bool timed = false;
    for (int group = 0; group < 2; ++group) {
        size_t j = i;
        if (!stampGroup(line, j, timed))
            break;
        skipBlanks(line, j);
        i = j;
    }
    return timed ? i : 0;
}

// --- Speakers and events -------------------------------------------------------------------------

// A nick as IRC allows it (letters, digits and `_^{|}\-, not beginning with a digit, a hyphen or
// a bracket), or a name of other letters; 0 when none begins the text.
constexpr size_t longestNick = 32;

bool isNickStart(char c)
{
    return isAsciiLetter(c) || static_cast<unsigned char>(c) >= 0x80 || c == '_' || c == '`' || c == '^';
}

size_t nickLength(TextView s)
{
    if (s.empty() || !isNickStart(s[0]))
        return 0;
    size_t n = 1;
    while (n < s.size() && (isNickStart(s[n]) || isDigitByte(s[n]) || isOneOf(s[n], "-[]\\{|}")))
        ++n;
    return n <= longestNick ? n : 0;
}

// What a program writes where a chat log has its speaker: a level or a stream.
constexpr TextView levelWords[] = {
    "trace", "debug",  "dbg",     "info",   "inf",       "information", "notice", "note",   "warn",
    "warning", "wrn",  "error",   "err",    "fatal",     "crit",        "critical", "alert", "emerg",
    "severe", "fine",  "finer",   "finest", "verbose",   "message",     "msg",    "stderr", "stdout",
    "panic",  "fail",  "failed",  "ok",     "success",   "exception",   "assert", "status", "log",
};

bool isLevelWord(TextView word)
{
    return equalsOneOf(word, levelWords);
}

bool isModePrefix(char c)
{
    return c == '@' || c == '+' || c == '%' || c == '&' || c == '~';
}

// "(~bob@host)" or "[~bob@host]": a user's mask as chat clients show it.
bool startsWithMask(TextView s)
{
    if (s.empty() || (s[0] != '(' && s[0] != '['))
        return false;
    const size_t end = s.find(s[0] == '(' ? ')' : ']');
    if (end == TextView::npos)
        return false;
    const TextView inner = s.substr(1, end - 1);
    const size_t at = inner.find('@');
    return at != TextView::npos && at > 0 && at + 1 < inner.size() && inner.find_first_of(" \t") == TextView::npos;
}

constexpr TextView eventPhrases[] = {"has joined", "has left", "has quit", "is now known as",
                                     "Joins:",     "Parts:",   "Quits:"};

bool namesAnEvent(TextView s)
{
    const auto holds = [s](TextView phrase) { return s.find(phrase) != TextView::npos; };
    if (std::any_of(std::begin(eventPhrases), std::end(eventPhrases), holds))
        return true;
    for (size_t open = s.find_first_of("(["); open != TextView::npos; open = s.find_first_of("([", open + 1)) {
        if (startsWithMask(s.substr(open)))
            return true;
    }
    return false;
}

constexpr TextView sessionHeaders[] = {"--- Log opened ",         "--- Log closed ",          "--- Day changed ",
                                       "**** BEGIN LOGGING AT ", "**** ENDING LOGGING AT ", "Conversation with "};

// The markers chat clients put between the time and a tab where a line has no speaker.
constexpr TextView tabbedMarkers[] = {"-->", "<--", "--", "=!=", "*", "-!-"};

struct LineReading {
    bool stamped = false;
    bool chat = false; // a line only a chat client writes
    TextView speaker;      // who said the text, where the line names one
};

LineReading chatLine(bool stamped)
{
    return {stamped, true, {}};
}

LineReading spokenLine(TextView speaker)
{
    return {true, false, speaker};
}

const LineReading stampedOnly{true, false, {}};

// "<bob> text", "<@bob> text", "< bob> text", after a time.
LineReading angleLine(TextView rest)
{
    TextView r = rest.substr(1);
    if (!r.empty() && (isModePrefix(r[0]) || r[0] == ' '))
        r.remove_prefix(1);
    const size_t n = nickLength(r);
    if (n == 0 || n >= r.size() || r[n] != '>')
        return stampedOnly;
    const TextView nick = r.substr(0, n);
    const TextView after = r.substr(n + 1);
    const size_t said = after.find_first_not_of(" \t");
    if (after.empty() || !isLineBlank(after[0]) || said == TextView::npos || isLevelWord(nick))
        return stampedOnly;
    // Markup ("<dt> <a href=...>") or a definition ("<count> = the number of keys") says nothing.
    if (after[said] == '<' || after[said] == '=' || after[said] == ':')
        return stampedOnly;
    return {true, true, nick};
}

// A line that begins with a chat client's mark ("<bob>", "-!-", "***", "-->", "-NickServ-",
// "* bob", a marker and a tab); none when it begins with no such mark.
std::optional<LineReading> markedLine(TextView rest, bool stamped)
{
    // Without a time, "<name> text" is as likely a definition list or a character map.
    if (stamped && rest.starts_with('<'))
        return angleLine(rest);
    if (rest.starts_with("-!- "))
        return chatLine(stamped);
    for (TextView marker : {TextView("*** "), TextView("--> "), TextView("<-- ")}) {
        if (rest.starts_with(marker) && namesAnEvent(rest.substr(marker.size())))
            return chatLine(stamped);
    }
    if (!stamped)
        return std::nullopt;
    for (TextView marker : tabbedMarkers) {
        if (rest.size() > marker.size() && rest.starts_with(marker) && rest[marker.size()] == '\t')
            return chatLine(true);
    }
    // A notice: "-NickServ- text".
    if (rest.starts_with('-')) {
        const size_t n = nickLength(rest.substr(1));
        if (n >= 2 && rest[n] == '-' && n + 1 < rest.size() && isLineBlank(rest[n + 1]))
            return chatLine(true);
    }
    // An action: "* bob waves".
    if (rest.starts_with("* ")) {
        const size_t n = nickLength(rest.substr(2));
        if (n > 0 && 2 + n < rest.size() && rest[2 + n] == ' ' && !isLevelWord(rest.substr(2, n)))
            return spokenLine(rest.substr(2, n));
        return stampedOnly;
    }
    return std::nullopt;
}

// A line after a time that begins with a name: "bob: text", "bob<tab>text", "bob (~b@host) arrives".
LineReading namedLine(TextView rest)
{
    const size_t mode = !rest.empty() && isModePrefix(rest[0]) ? 1 : 0;
    const size_t n = nickLength(rest.substr(mode));
    if (n == 0 || isLevelWord(rest.substr(mode, n)))
        return stampedOnly;
    const TextView nick = rest.substr(mode, n);
    TextView after = rest.substr(mode + n);
    // An address as messengers name their users: "bob@example.org/phone: text".
    const size_t addressEnd = after.find_first_of(" \t:");
    if (mode == 0 && after.starts_with('@') && addressEnd != TextView::npos && after[addressEnd] == ':')
        after.remove_prefix(addressEnd);
    // "bob (~b@host) arrives in #c"
    if (mode == 0 && after.size() > 1 && after[0] == ' ' && startsWithMask(after.substr(1)))
        return chatLine(true);
    // "bob<tab>text" (the speaker column of a tab-separated log), "bob: text"
    if (after.size() > 1 && after[0] == '\t')
        return spokenLine(nick);
    if (mode == 0 && after.size() > 2 && after[0] == ':' && after[1] == ' ')
        return spokenLine(nick);
    return stampedOnly;
}

// Every mark of a chat client begins with one of these; most lines a program writes begin with none.
bool beginsWithMark(TextView text)
{
    return !text.empty() && isOneOf(text[0], "-<*=C");
}

LineReading readChatLine(TextView line)
{
    const auto opens = [line](TextView header) { return line.starts_with(header); };
    if (beginsWithMark(line) && std::any_of(std::begin(sessionHeaders), std::end(sessionHeaders), opens))
        return chatLine(false);
    const size_t start = textAfterStamp(line);
    const TextView rest = line.substr(start);
    if (beginsWithMark(rest)) {
        if (const auto marked = markedLine(rest, start > 0))
            return *marked;
    }
    return start > 0 ? namedLine(rest) : LineReading{};
}

// --- Mail ----------------------------------------------------------------------------------------

// A block of header lines ("Name: value", folded lines below them, an mbox "From " line above),
// with the headers of a message seen in it.
class MailHeaders {
public:
    // Whether the block the line belongs to names two of a message's headers.
    bool read(TextView line)
    {
        if (!line.empty() && line[0] == 'F' && line.starts_with("From ")) {
            seen_ = 0;
            inBlock_ = true;
            return false;
        }
        if (inBlock_ && !line.empty() && isLineBlank(line[0]))
            return false;
        const size_t n = headerNameLength(line);
        if (n == 0) {
            inBlock_ = false;
            seen_ = 0;
            return false;
        }
        inBlock_ = true;
        const TextView name = line.substr(0, n);
        for (size_t k = 0; k < std::size(messageHeaders); ++k) {
            if (equalsIgnoringCase(name, messageHeaders[k]))
                seen_ |= 1u << k;
        }
        return (seen_ & (seen_ - 1)) != 0;
    }

private:
    static constexpr TextView messageHeaders[] = {"From", "To", "Cc", "Subject", "Message-ID"};

    static size_t headerNameLength(TextView line)
    {
        // A name ends at its colon: a line without one, such as a long line of words, is no header
        // however far its letters go, which the search tells at a fraction of the cost of walking them.
        if (line.empty() || !isAsciiLetter(line[0]) || line.find(':') == TextView::npos)
            return 0;
        size_t n = 1;
        while (n < line.size() && (isAsciiLetter(line[n]) || isDigitByte(line[n]) || line[n] == '-'))
            ++n;
        if (n >= line.size() || line[n] != ':' || (n + 1 < line.size() && !isLineBlank(line[n + 1])))
            return 0;
        return n;
    }

    unsigned seen_ = 0;
    bool inBlock_ = false;
};

// How many lines read as chat, and how many name a speaker, among those after a time.
class ChatTally {
public:
    void add(const LineReading& line)
    {
        stamped_ += line.stamped ? 1 : 0;
        chat_ += line.chat ? 1 : 0;
        if (line.speaker.empty())
            return;
        ++speakerLines_;
        if (first_.empty())
            first_ = line.speaker;
        else if (line.speaker != first_)
            secondSpeaker_ = true;
    }

    [[nodiscard]] bool certain() const { return chat_ >= 2; }
    [[nodiscard]] bool likely() const { return speakerLines_ >= 3 && secondSpeaker_ && 2 * speakerLines_ > stamped_; }

private:
    int stamped_ = 0;
    int chat_ = 0;
    int speakerLines_ = 0;
    TextView first_;
    bool secondSpeaker_ = false;
};

} // namespace

bool ConversationLines::readsAsConversation(QByteArrayView text)
{
    const TextView all(text.data(), size_t(text.size()));
    MailHeaders mail;
    ChatTally chat;
    for (size_t start = 0; start < all.size();) {
        size_t end = all.find('\n', start);
        if (end == TextView::npos)
            end = all.size();
        TextView line = all.substr(start, end - start);
        start = end + 1;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (mail.read(line))
            return true;
        if (line.find_first_not_of(" \t") == TextView::npos)
            continue;
        chat.add(readChatLine(line));
        if (chat.certain())
            return true;
    }
    return chat.likely();
}
