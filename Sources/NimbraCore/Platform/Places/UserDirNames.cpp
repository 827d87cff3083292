/*
 * Works out which languages an environment asks for and what a standard user folder is called in
 * one of them. A lookup turns the English name into a column of a fixed table, breaks the language
 * tag into candidates from the most to the least specific, and reads the column in the row of the
 * first candidate the table holds. The table is constant and searched by bisection, so its row
 * order and its column order are both part of the logic. Having no translation is an ordinary
 * result, which callers see as an empty optional.
 */
#include "NimbraCore/Platform/Places/UserDirNames.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

namespace {

// The standard folders in the order of each row below.
constexpr std::array<std::string_view, 8> userDirEnglishNames = {"Desktop", "Documents", "Downloads", "Music",
                                                                 "Pictures", "Public", "Templates", "Videos"};

// One row of the table. Position i in `names` translates position i of userDirEnglishNames, so the
// two orders must change together. All eight names have to be written out: a shorter list would
// leave null pointers at its end, and translated() reads the first character without a null check.
struct UserDirLanguage {
    std::string_view language;
    std::array<const char*, 8> names; // "" where the language keeps the English name
};

// xdg-user-dirs' catalogues (po/*.po), for the names of user-dirs.defaults. Sorted by language.
constexpr UserDirLanguage userDirLanguages[] = {
    {"af", {"Werkskerm", "Dokumente", "Afgelaai", "Musiek", "Prente", "Publiek", "Sjablone", "Video's"}},
    {"an", {"Escritorio", "Documentos", "Descargas", "Mosica", "Imachens", "Publico", "Plantillas", "Vidios"}},
    {"ar", {"سطح المكتب", "المستندات", "", "الموسيقى", "الصور", "عام", "القوالب", "الفيديو"}},
    {"as", {"ডেস্কট'প", "ডকুমেন্টবোৰ", "ডাউন্‌লোডসমূহ", "সংগীত", "ছবিবোৰ", "সাৰ্বজনীন", "নমুনাবোৰ", "ভিডিঅ'বোৰ"}},
    {"ast", {"Escritoriu", "Documentos", "Descargues", "Música", "Imáxenes", "Públicu", "Plantíes", ""}},
    {"be", {"Стол", "Дакументы", "Сцягнутыя файлы", "Музыка", "Малюнкі", "Публічныя файлы", "Шаблоны", "Відэа"}},
    {"be@latin", {"Stoł", "Dakumenty", "", "Muzyka", "Malunki", "Publičnaje", "Šablony", "Videa"}},
    {"bg", {"Плот", "Документи", "Свалени", "Музика", "Изображения", "Публични", "Шаблони", "Видео"}},
    {"br", {"Burev", "Teulioù", "", "Sonerezh", "Skeudennoù", "Foran", "Patromoù", "Videoioù"}},
    {"ca", {"Escriptori", "", "Baixades", "Música", "Imatges", "Públic", "Plantilles", "Vídeos"}},
    {"crh", {"Masaüstü", "Vesiqalar", "Endirmeler", "Musıqi", "Resimler", "Aleniy", "Şablonlar", "Videolar"}},
    {"cs", {"Plocha", "Dokumenty", "Stažené", "Hudba", "Obrázky", "Veřejné", "Šablony", "Videa"}},
    {"da", {"Skrivebord", "Dokumenter", "Hentet", "Musik", "Billeder", "Offentligt", "Skabeloner", "Videoklip"}},
    {"de", {"Schreibtisch", "Dokumente", "", "Musik", "Bilder", "Öffentlich", "Vorlagen", ""}},
    {"el", {"Επιφάνεια εργασίας", "Έγγραφα", "Λήψεις", "Μουσική", "Εικόνες", "Δημόσια", "Πρότυπα", "Βίντεο"}},
    {"eo", {"Labortablo", "Dokumentoj", "Elŝutoj", "Muziko", "Bildoj", "Publike", "Ŝablonoj", "Videoj"}},
    {"es", {"Escritorio", "Documentos", "Descargas", "Música", "Imágenes", "Público", "Plantillas", "Vídeos"}},
    {"et", {"Töölaud", "Dokumendid", "Allalaadimised", "Muusika", "Pildid", "Avalik", "Mallid", "Videod"}},
    {"eu", {"Mahaigaina", "Dokumentuak", "Deskargak", "Musika", "Irudiak", "Publikoa", "Txantiloiak", "Bideoak"}},
    {"fa", {"میز‌کار", "سند‌ها", "بارگیری‌ها", "موسیقی", "عکس‌ها", "عمومی", "قالب‌ها", "ویدیوها"}},
    {"fi", {"Työpöytä", "Asiakirjat", "Lataukset", "Musiikki", "Kuvat", "Julkinen", "Mallit", "Videot"}},
    {"fr", {"Bureau", "", "Téléchargements", "Musique", "Images", "", "Modèles", "Vidéos"}},
    {"fur", {"Scritori", "", "Discjariâts", "Musiche", "Imagjins", "", "Modei", ""}},
    {"ga", {"Deasc", "Cáipéisí", "", "Ceol", "Pictiúir", "Poiblí", "Teimpléid", "Físeáin"}},
    {"gd", {"An deasg", "Sgrìobhainnean", "Luchdaidhean a-nuas", "Ceòl", "Dealbhan", "Poblach", "Teamplaidean", "Videothan"}},
    {"gl", {"Escritorio", "Documentos", "Descargas", "Música", "Imaxes", "Público", "Modelos", "Vídeos"}},
    {"gu", {"ડેસ્કટોપ", "દસ્તાવેજો", "ડાઉનલોડ", "સંગીત", "ચિત્રો", "સાર્વજનિક", "ટૅમ્પલેટ", "વિડિયો"}},
    {"he", {"שולחן עבודה", "מסמכים", "הורדות", "מוסיקה", "תמונות", "ציבורי", "תבניות", "וידאו"}},
    {"hi", {"डेस्कटॉप", "दस्तावेज़", "डाउनलोड", "संगीत", "तस्वीर", "सार्वजनिक", "नमूना ख़ाका", "वीडियो"}},
    {"hr", {"Radna površina", "Dokumenti", "Preuzimanja", "Glazba", "Slike", "Javno", "Predlošci", "Snimke"}},
    {"hu", {"Asztal", "Dokumentumok", "Letöltések", "Zenék", "Képek", "Nyilvános", "Sablonok", "Videók"}},
    {"ia", {"Scriptorio", "Documentos", "Discargas", "Musica", "Imagines", "", "Modellos", ""}},
    {"id", {"Destop", "Dokumen", "Unduhan", "Musik", "Gambar", "Publik", "Templat", "Video"}},
    {"is", {"Skjáborð", "Skjöl", "Sóttar skrár", "Tónlist", "Myndir", "Opið", "Sniðmát", "Vídeó"}},
    {"it", {"Scrivania", "Documenti", "Scaricati", "Musica", "Immagini", "Pubblici", "Modelli", "Video"}},
    {"ja", {"デスクトップ", "ドキュメント", "ダウンロード", "音楽", "画像", "公開", "テンプレート", "ビデオ"}},
    {"kk", {"Жұмыс үстелі", "Құжаттар", "Жүктемелер", "Музыка", "Суреттер", "Ортақ", "Үлгілер", "Видеолар"}},
    {"kn", {"ಗಣಕತೆರೆ", "ದಸ್ತಾವೇಜುಗಳು", "ಇಳಿಕೆಗಳು", "ಸಂಗೀತ", "ಚಿತ್ರಗಳು", "ಸಾರ್ವಜನಿಕ", "ಮಾದರಿಗಳು", "ವಿಡಿಯೊಗಳು"}},
    {"ko", {"바탕화면", "문서", "다운로드", "음악", "사진", "공개", "서식", "비디오"}},
    {"ku", {"Sermase", "Belge", "", "Muzîk", "Wêne", "Gelemperî", "Şablon", "Vîdeo"}},
    {"ky", {"Иш столу", "Иш кагаздар", "Жүктөөлөр", "Музыка", "Сүрөттөр", "Жалпы", "Шаблондор", "Видеолор"}},
    {"lt", {"Darbastalis", "Dokumentai", "Atsiuntimai", "Muzika", "Paveikslėliai", "Vieša", "Šablonai", "Video"}},
    {"lv", {"Darbvirsma", "Dokumenti", "Lejupielādes", "Mūzika", "Attēli", "Publiskie", "Veidnes", "Video"}},
    {"mk", {"Површина", "Документи", "", "Музика", "Слики", "Јавно", "Мостри", "Видеа"}},
    {"ml", {"പണിയിടം", "രേഖകള്‍", "ഡൌണ്‍ലോഡുകള്‍", "സംഗീതം", "ചിത്രങ്ങള്‍", "പബ്ലിക്", "മാതൃകകള്‍", "വീഡിയോകള്‍"}},
    {"mr", {"डेस्कटॉप", "दस्तऐवज", "डाउनलोड्स्", "संगीत", "छायाचित्र", "पब्लिक", "साचे", "व्हिडिओज्"}},
    {"nb", {"Skrivebord", "Dokumenter", "Nedlastinger", "Musikk", "Bilder", "Offentlig", "Maler", "Videoklipp"}},
    {"nds", {"Schrievdisk", "Dokumente", "", "Musik", "Billers", "Öpenlich", "Vorlagen", "Filme"}},
    {"nl", {"Bureaublad", "Documenten", "", "Muziek", "Afbeeldingen", "Openbaar", "Sjablonen", "Video's"}},
    {"nn", {"Skrivebord", "Dokument", "Nedlastingar", "Musikk", "Bilete", "Offentleg", "Malar", "Videoklipp"}},
    {"or", {"ଡେସ୍କଟପ", "ଦଲିଲ", "ଆହରଣଗୁଡ଼ିକ", "ସଙ୍ଗୀତ", "ଚିତ୍ରଗୁଡିକ", "ସାର୍ବଜନୀନ", "ନମୁନାଗୁଡିକ", "ଭିଡିଓ"}},
    {"pa", {"ਡੈਸਕਟਾਪ", "ਦਸਤਾਵੇਜ਼", "", "ਸੰਗੀਤ", "ਤਸਵੀਰਾਂ", "ਪਬਲਿਕ", "ਨਮੂਨੇ", "ਵੀਡਿਓ"}},
    {"pl", {"Pulpit", "Dokumenty", "Pobrane", "Muzyka", "Obrazy", "Publiczny", "Szablony", "Wideo"}},
    {"ps", {"سرپاڼه", "لاسوندونه", "", "ټنګټکور", "انځورونه", "خپور", "کوندې", "ليديزې"}},
    {"pt", {"Área de Trabalho", "Documentos", "Transferências", "Música", "Imagens", "Público", "Modelos", "Vídeos"}},
    {"pt_BR", {"Área de trabalho", "Documentos", "", "Músicas", "Imagens", "Público", "Modelos", "Vídeos"}},
    {"ro", {"", "Documente", "Descărcări", "Muzică", "Poze", "", "Șabloane", "Video"}},
    {"ru", {"Рабочий стол", "Документы", "Загрузки", "Музыка", "Изображения", "Общедоступные", "Шаблоны", "Видео"}},
    {"sk", {"Plocha", "Dokumenty", "Stiahnuté", "Hudba", "Obrázky", "Verejné", "Šablóny", "Video"}},
    {"sl", {"Namizje", "Dokumenti", "Prejemi", "Glasba", "Slike", "Javno", "Predloge", "Video"}},
    {"sq", {"Hapësira e punës", "Dokumente", "", "Muzikë", "Figura", "Publike", "Modele", "Video"}},
    {"sr", {"Радна површ", "Документа", "Преузимања", "Музика", "Слике", "Јавно", "Шаблони", "Видео"}},
    {"sr@Latn", {"Radna površ", "Dokumenta", "", "Muzika", "Slike", "Javno", "Šabloni", "Video"}},
    {"sv", {"Skrivbord", "Dokument", "Hämtningar", "Musik", "Bilder", "Publikt", "Mallar", "Video"}},
    {"ta", {"பணிமேடை", "ஆவணங்கள்", "பதிவிறக்கங்கள்", "இசை", "படங்கள்", "பொதுவான", "மாதிரிஉருக்கள்", "வீடியோக்கள்"}},
    {"te", {"డెస్కుటాప్", "పత్రములు", "డౌన్‌లోడ్లు", "సంగీతం", "చిత్రములు", "పబ్లిక్", "మాదిరిలు", "వీడియోలు"}},
    {"th", {"พื้นโต๊ะ", "เอกสาร", "ดาวน์โหลด", "ดนตรี", "รูปภาพ", "สาธารณะ", "เทมเพลต", "วีดิทัศน์"}},
    {"tr", {"Masaüstü", "Belgeler", "İndirilenler", "Müzik", "Resimler", "Genel", "Şablonlar", "Videolar"}},
    {"uk", {"Стільниця", "Документи", "Завантажене", "Музика", "Картинки", "Загальне", "Шаблони", "Відео"}},
    {"vi", {"Màn hình nền", "Tài liệu", "Bản tải về", "Nhạc", "Ảnh", "Công", "Mẫu", "Ảnh động"}},
    {"zh_CN", {"桌面", "文档", "下载", "音乐", "图片", "公共", "模板", "视频"}},
    {"zh_HK", {"桌面", "文件", "", "音樂", "圖片", "公共", "模板", "影片"}},
    {"zh_TW", {"桌面", "文件", "下載", "音樂", "圖片", "公共", "模板", "影片"}},
};

// Finds the row whose tag equals `language` exactly, case included, or gives null. It does no
// falling back of its own; that is the work of userDirLookupOrder. The pointer leads into the
// constant table, so it stays valid and nobody frees it.
const UserDirLanguage* userDirLanguage(QStringView language)
{
    // `key` only views these bytes, so the array has to live until the search is over.
    const QByteArray wanted = language.toUtf8();
    const std::string_view key(wanted.constData(), size_t(wanted.size()));
    // The bisection compares tags byte by byte, so a new row must go in at its byte order or it,
    // and others near it, may not be found. A tag that begins another comes first: "pt" before
    // "pt_BR", "sr" before "sr@Latn".
    const auto found = std::lower_bound(std::begin(userDirLanguages), std::end(userDirLanguages), key,
                                        [](const UserDirLanguage& row, std::string_view k) { return row.language < k; });
    // lower_bound gives the first row that is not less than the key, which need not be a match:
    // "pt_PT" sorts after "pt_BR" and lands on "ro". The comparison turns that into null.
    return found != std::end(userDirLanguages) && found->language == key ? found : nullptr;
}

// "pt_BR.UTF-8@euro" -> "pt_BR@euro", "pt_BR", "pt@euro", "pt".
QStringList userDirLookupOrder(QStringView language)
{
    QString modifier;
    QStringView rest = language;
    // The modifier is cut off before the encoding because it stands behind it: cutting
    // "pt_BR.UTF-8@euro" at the dot first would lose "@euro". The "@" stays part of `modifier`, so
    // the candidates below are built by plain joining, also when there is no modifier.
    if (const qsizetype at = rest.indexOf(u'@'); at >= 0) {
        modifier = rest.mid(at).toString();
        rest = rest.left(at);
    }
    if (const qsizetype dot = rest.indexOf(u'.'); dot >= 0)
        rest = rest.left(dot);
    const QString territorial = rest.toString();
    // Without an underscore the bare language is the same text as the territorial one.
    const QString bare = rest.left(rest.indexOf(u'_') >= 0 ? rest.indexOf(u'_') : rest.size()).toString();
    QStringList order;
    // The most specific candidate comes first, since translated() stops at the first one that has
    // a row. Parts that are absent make candidates coincide, and the check for duplicates removes
    // them: "pt_BR" gives "pt_BR", "pt", and "fr" gives just "fr".
    for (const QString& candidate : {territorial + modifier, territorial, bare + modifier, bare}) {
        if (!candidate.isEmpty() && !order.contains(candidate))
            order.append(candidate);
    }
    return order;
}

} // namespace

// Collects the languages in order of preference, as the environment spells them; encodings and
// territories are left for translated() to strip. LANGUAGE "fr:de" with LANG "fr_FR.UTF-8" gives
// "fr", "de", "fr_FR.UTF-8".
QStringList UserDirNames::languages(const QProcessEnvironment& environment)
{
    QStringList languages;
    // Drops the untranslated locales, including forms with an encoding such as "C.UTF-8", and
    // keeps a repeated language only at its first, most preferred place. Repeats are compared as
    // whole texts, so "fr" and "fr_FR.UTF-8" both stay.
    const auto add = [&languages](const QString& language) {
        if (!language.isEmpty() && language != QLatin1String("C") && language != QLatin1String("POSIX")
            && !language.startsWith(QLatin1String("C.")) && !languages.contains(language))
            languages.append(language);
    };
    // An unset LANGUAGE, or an empty entry as in "fr::de", yields empty strings here, which `add`
    // ignores.
    for (const QString& language : environment.value(QStringLiteral("LANGUAGE")).split(QLatin1Char(':')))
        add(language);
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = environment.value(QString::fromLatin1(variable));
        // An empty variable counts as unset and passes the choice on. The first one with a value
        // ends the search even if `add` rejects that value: LC_ALL "C" beside LANG "de_DE.UTF-8"
        // adds nothing, and German must not slip in.
        if (!value.isEmpty()) {
            add(value);
            break;
        }
    }
    return languages;
}

// Translates one folder name for one language; a caller with several languages calls it for each.
// "Pictures" in "de_DE.UTF-8" is column 4; "de_DE" has no row, "de" has one, and the result is
// "Bilder".
std::optional<QString> UserDirNames::translated(QStringView englishName, QStringView language)
{
    const QByteArray english = englishName.toUtf8();
    // The English name must match in full and in case, because its position is the index into
    // every row. An unknown name such as "desktop" ends here with none.
    const auto column = std::find(userDirEnglishNames.begin(), userDirEnglishNames.end(),
                                  std::string_view(english.constData(), size_t(english.size())));
    if (column == userDirEnglishNames.end())
        return std::nullopt;
    // Candidates without a row are passed over; the first with a row settles the answer, whether
    // or not it holds a name.
    for (const QString& candidate : userDirLookupOrder(language)) {
        if (const UserDirLanguage* row = userDirLanguage(candidate)) {
            const char* name = row->names[size_t(column - userDirEnglishNames.begin())];
            // An empty name means that this language keeps the English one, so the search must not
            // go on to a less specific row. "Downloads" in "pt_BR" gives none; going on to "pt"
            // would wrongly answer "Transferências".
            if (*name == '\0')
                return std::nullopt;
            return QString::fromUtf8(name);
        }
    }
    // Reached when no candidate has a row, as for "en_US", where neither "en_US" nor "en" is in
    // the table.
    return std::nullopt;
}
