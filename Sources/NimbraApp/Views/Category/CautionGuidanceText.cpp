/*
 * Supplies the caution wording in English and Vietnamese and removes from an item's note what the
 * surrounding texts already say. The longer displayedNote translates and trims through the shorter
 * one, then splits both sides into sentences and compares them in a normalised form. The texts
 * returned by popoverTitle, popoverBody and noteBody are thus also comparison material: rewording
 * a sentence changes which notes are shortened.
 */
#include "NimbraApp/Views/Category/CautionGuidanceText.h"

#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"

#include <QRegularExpression>

namespace {

// Shared by popoverBody and noteBody, whose English versions differ by one word, "verify" against
// "confirm".
const QString permanentVietnamese =
    QStringLiteral("Bỏ chọn sẵn để bạn xác nhận trước. Xóa mục này sẽ bỏ qua Thùng rác và không thể hoàn tác.");

// Both leads end with a blank because bannerBody appends its closing sentence directly.
const QString bannerLeadEnglish = QStringLiteral("They aren't system errors or unsafe to keep. Korvane leaves them unchecked "
                                                 "by default because deleting them may affect personal data, settings, or "
                                                 "large re-downloads. ");
const QString bannerLeadVietnamese = QStringLiteral("Đây không phải lỗi hệ thống. Korvane bỏ chọn sẵn vì xóa chúng có thể ảnh "
                                                    "hưởng dữ liệu cá nhân, cấu hình hoặc cần tải lại gói nặng. ");

// A note's sentences end with ".", "!" or "?" and a blank or line break.
QStringList sentencesOf(const QString& text)
{
    // The lookbehind leaves the end mark with its sentence, and the required blank keeps a dot
    // inside a name or number from splitting it: "Uses v1.2 data. Check it." gives two sentences.
    static const QRegularExpression boundary(QStringLiteral("(?<=[.!?])\\s+"));
    return text.trimmed().split(boundary, Qt::SkipEmptyParts);
}

// A sentence as compared: lower case, without its end mark or the words that only urge or stress
// ("hãy", "kỹ"), so that "Hãy kiểm tra kỹ trước khi xóa." says what "Kiểm tra trước khi xóa" says.
QString comparable(QString sentence)
{
    sentence = sentence.trimmed().toLower();
    while (!sentence.isEmpty() && QStringLiteral(".!?").contains(sentence.back()))
        sentence.chop(1);
    // Splitting on blanks and joining again also evens out repeated spaces. Words are compared
    // whole, so "kỹ" with a comma attached stays.
    QStringList words = sentence.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    words.removeIf([](const QString& word) { return word == QStringLiteral("hãy") || word == QStringLiteral("kỹ"); });
    return words.join(QLatin1Char(' '));
}

// The blanks belong to the separator, so hyphenated words and dashes without spaces are not split.
const QString clauseBreak = QStringLiteral(" \u2014 ");

} // namespace

namespace CautionGuidanceText {

QString displayedNote(const std::optional<QString>& note, AppLanguage language, const QStringList& saidBeside)
{
    // Translation has to come first: the texts beside the note are already in this language, and a
    // sentence in another one would not match them.
    const QString shown = displayedNote(note, language);
    QStringList said;
    for (const QString& text : saidBeside) {
        // These texts are split into sentences but not at dashes, so a part of the note must equal
        // a whole sentence of theirs to be dropped.
        for (const QString& sentence : sentencesOf(text))
            said << comparable(sentence);
    }
    QStringList kept;
    bool dropped = false;
    for (const QString& sentence : sentencesOf(shown)) {
        QString body = sentence;
        QString end;
        // The end marks are set aside so they survive the loss of the last clause. prepend keeps
        // their order, so "?!" comes back as "?!".
        while (!body.isEmpty() && QStringLiteral(".!?").contains(body.back())) {
            end.prepend(body.back());
            body.chop(1);
        }
        QStringList clauses = body.split(clauseBreak);
        const qsizetype before = clauses.size();
        // For "Personal file — review before removing." beside the title "Review before removing",
        // the second clause matches and goes, leaving "Personal file" to be joined with the saved
        // full stop.
        clauses.removeIf([&](const QString& clause) { return said.contains(comparable(clause)); });
        dropped = dropped || clauses.size() != before;
        // The whole sentence was already said, so its end mark is dropped with it.
        if (clauses.isEmpty())
            continue;
        QString rest = clauses.join(clauseBreak);
        // If the opening clause went, a lower-case one may now start the sentence: "Review before
        // removing — personal file." becomes "Personal file."
        if (sentence.front().isUpper())
            rest.front() = rest.front().toUpper();
        kept << rest + end;
    }
    // Rebuilding joins sentences with single blanks and would lose line breaks, so a note with no
    // repetition is returned as it was.
    return dropped ? kept.join(QLatin1Char(' ')) : shown;
}

QString displayedNote(const std::optional<QString>& note, AppLanguage language)
{
    // A missing note is handled as an empty one.
    return CoreMessageLocalizer::translateNote(note.value_or(QString()), language).trimmed();
}

QString popoverTitle(AppLanguage language)
{
    return language.text(QStringLiteral("Review before removing"), QStringLiteral("Kiểm tra trước khi xóa"));
}

QString popoverBody(bool isPermanent, AppLanguage language)
{
    // Permanent removal must not fall through to the text below, which promises a move to Trash.
    if (isPermanent)
        return language.text(QStringLiteral("Unchecked by default so you can verify first. Removing this item bypasses "
                                            "Trash and cannot be undone."),
                             permanentVietnamese);
    return language.text(QStringLiteral("Not an error or threat. Unchecked by default because deleting it may require a "
                                        "large re-download or affect personal files or settings. Moves to Trash by default."),
                         QStringLiteral("Không phải lỗi hay tệp độc hại. Được bỏ chọn sẵn vì xóa đi có thể phải tải lại "
                                        "nhiều dữ liệu hoặc ảnh hưởng tệp cá nhân. Mặc định đưa vào Thùng rác."));
}

QString bannerTitle(AppLanguage language)
{
    return language.text(QStringLiteral("Caution items need a quick review"),
                         QStringLiteral("Các mục Xem xét cần kiểm tra nhanh"));
}

// The two variants share their lead and differ in the last sentence: one rules out restoring CLI
// actions from Trash, the other names Trash as the default.
QString bannerBody(bool hasCliPrune, AppLanguage language)
{
    if (hasCliPrune)
        return language.text(bannerLeadEnglish + QStringLiteral("CLI cleanup actions cannot be restored from Trash."),
                             bannerLeadVietnamese + QStringLiteral("Lệnh dọn CLI không khôi phục được từ Thùng rác."));
    return language.text(bannerLeadEnglish + QStringLiteral("Moves to Trash by default."),
                         bannerLeadVietnamese + QStringLiteral("Mặc định chuyển vào Thùng rác."));
}

QString noteLabel(AppLanguage language) { return language.text(QStringLiteral("CAUTION"), QStringLiteral("CẦN XEM XÉT")); }

QString noteBody(bool isPermanent, AppLanguage language)
{
    if (isPermanent)
        return language.text(QStringLiteral("Unchecked by default so you can confirm first. Removing this item bypasses "
                                            "Trash and cannot be undone."),
                             permanentVietnamese);
    return language.text(QStringLiteral("Not unsafe to keep. Unchecked by default so you can review before sending it to Trash."),
                         QStringLiteral("Giữ lại vẫn an toàn. Được bỏ chọn sẵn để bạn xem lại trước khi đưa vào Thùng rác."));
}

} // namespace CautionGuidanceText
