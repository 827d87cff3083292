#include "NimbraCore/Infrastructure/Preselection/EndPatternSet.h"
#include "NimbraCore/Infrastructure/Preselection/WriterCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The text every match holds, as the pattern's source shows it, where a loose reading would take
// text a match may lack: an optional or repeated byte, a group's alternatives, a class, a count,
// an escape longer than a letter, options that change how the rest reads.
TEST(EndPatternSetTest, RequiredTextIsOnlyWhatEveryMatchHolds)
{
    const struct {
        const char* pattern;
        const char* text;
    } cases[] = {
        {"cache2/ce_[A-Za-z0-9+=_-]+", "cache2/ce_"},
        {"ab?cdef", "cdef"},
        {"abc*def", "def"},
        {"abc+de", "abc"},
        {"xy{2}zw", "zw"},
        {"xy{1,3}", ""}, // one byte is no text: every path would hold one
        {"(?:abc|de)fg", "fg"},
        {"startupCache/scriptCache(?:-child)?\\.bin", "startupCache/scriptCache"},
        {"ab\\.cd\\-e", "ab.cd-e"},
        {"ab\\dcd", "ab"},
        {"[ab|]cdef", "cdef"},
        {"[^]|x]yz", "yz"},
        {"[[:alpha:]]abc", ""},
        {"abc|defg", ""},
        {"(?i)abcdef", ""},
        {"abc(?#x|y)", ""},
        {"(?x)a b c", ""},
        {"a{x}bc", ""},
        {"a\\cxbc", ""},
        {"(?<s>[0-9a-f]{2})/\\k<s>abcdef", ""},
        {"ab\\x41cd", "ab"},
        {"ab\\1cd", "ab"},
        {"(?<source>[^/]+)\\.zwc", ".zwc"},
        {"[^/]+", ""},
        {"(ab", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EndPatternSet::requiredText(c.pattern), c.text) << c.pattern;
}

// The bytes a match can end with, read only where the pattern ends plainly with a byte or a class;
// every byte (none given here) where a quantifier, an alternative, options or an escape that takes
// the bytes after it could end a match otherwise.
TEST(EndPatternSetTest, LastBytesAreReadOnlyWhereThePatternEndsPlainly)
{
    const struct {
        const char* pattern;
        const char* bytes; // none: every byte
    } cases[] = {
        {"(?<shard>[0-9a-f]{2})/\\k<shard>[0-9a-f]{62}-[ad]", "ad"},
        {"[0-9a-f]/[0-9a-f]/[^/]{20,}[RM]", "MR"},
        {"abc", "c"},
        {"ab\\.", "."},
        {"[]x]", "]x"},
        {"a[a-c-]", "-abc"},
        {"ab?", nullptr},
        {"a[bc]+", nullptr},
        {"a[bc]{2}", nullptr},
        {"a$", nullptr},
        {"(?:ab)", nullptr},
        {"(?i)a[bc]", nullptr},
        {"ab|c", nullptr},
        {"x\\k<n>", nullptr},
        {"\\x41", nullptr},
        {"a\\d", nullptr},
        {"a\\c]", nullptr},
        {"[[:alpha:]]", nullptr},
    };
    for (const auto& c : cases) {
        std::bitset<256> expected;
        if (!c.bytes)
            expected.set();
        for (const char* byte = c.bytes; byte && *byte; ++byte)
            expected.set(static_cast<unsigned char>(*byte));
        EXPECT_EQ(EndPatternSet::lastBytes(c.pattern), expected) << c.pattern;
    }
    EXPECT_EQ(EndPatternSet::lastBytes("a[^/]"), ~std::bitset<256>().set('/'));
}

// The catalogue's patterns of paths anywhere, and tricky ones of a source's own.
std::vector<std::string> patternsToCompare()
{
    std::vector<std::string> patterns = {
        "ab?cdef", "abc*def", "abc+de", "xy{2}zw", "(?:abc|de)fg", "[ab|]cdef", "abc|defg", "(?i)abcdef", "ab\\.cd",
        "(?<s>[0-9a-f]{2})/\\k<s>abcdef", "(?<s>x)y|(?<s>z)y", "[a-c]/[^/x]", "ab\\.", "[]x]",
    };
    for (const WriterCatalogue::Entry& entry : WriterCatalogue::Catalogue::builtIn().entries()) {
        for (const auto* rules : {&entry.records, &entry.makes}) {
            for (const WriterCatalogue::Rule& rule : *rules) {
                if (rule.anywhere && std::find(patterns.begin(), patterns.end(), rule.source) == patterns.end())
                    patterns.push_back(rule.source);
            }
        }
    }
    return patterns;
}

// Paths as homes hold them, most of them files of the catalogue's writers, each with near misses:
// its folder, its last byte cut or changed, its last name in capitals, a byte doubled.
std::vector<std::string> pathsToCompare()
{
    const std::string hex40(40, 'a');
    const std::string home = "/home/u/";
    const std::vector<std::string> shapes = {
        home + ".cache/mozilla/firefox/x.default/cache2/entries/ABCDEF",
        home + ".cache/mozilla/firefox/x.default/cache2/ce_aGVsbG8=",
        home + ".cache/mozilla/firefox/x.default/startupCache/startupCache.8.little",
        home + ".cache/mozilla/firefox/x.default/startupCache/scriptCache-child.bin",
        home + ".cache/mozilla/firefox/x.default/startupCache/scriptCache.bin",
        home + ".mozilla/firefox/x.default/activity-stream.shortcut_cache.json",
        home + ".config/app/Default/.startup-incomplete",
        home + ".config/app/Default/Service Worker/CacheStorage/salt",
        home + ".config/app/Default/WebKitCache/Version 17/salt",
        home + ".config/app/Default/mediakeys/v3/salt",
        home + ".var/app/x/.flatpak/webkit-12-3/bwrapinfo.json",
        home + ".cache/qtshadercache-x86_64-little_endian-lp64/" + hex40,
        home + ".cache/app/qmlcache/" + hex40 + ".qmlc",
        home + ".cache/thumbnails/x-large/" + std::string(32, 'f') + ".png",
        home + "src/pkg/__pycache__/util.cpython-311.pyc",
        home + ".cache/go-build/ab/ab" + std::string(62, '0') + "-a",
        home + ".cache/gopls/0123abcd/mod-info/ab/ab" + std::string(62, '1'),
        home + ".zcompdump-host-5.9.zwc",
        home + ".cache/mc/last-working-dir",
        home + ".cache/mc/last-working-dir.2",
        home + ".cache/mc/last-working-dir-tmux/x",
        home + ".cache/matplotlib/fontlist-v390.json",
        home + ".cache/node-gyp/20.11.0/installVersion",
        home + ".cache/node-gyp/20.11.0/include/node/uv/unix.h",
        home + ".cache/node-gyp/20.11.0/include/node/common.gypi",
        home + ".cache/pip/selfcheck/" + std::string(64, 'c') + ".json",
        home + ".cache/pip/wheels/aa/bb/cc/" + std::string(50, 'd') + "/x-1.0-py3-none-any.whl",
        home + ".cache/pip/http/a/b/c/d/e/" + std::string(56, 'e'),
        home + ".cache/ccache/a/stats",
        home + ".cache/ccache/a/b/" + std::string(24, 'f') + "R",
        home + ".cache/rubocop_cache/" + hex40 + "/" + hex40 + "/" + hex40,
        home + ".local/state/mpv/watch_later/" + std::string(32, 'A'),
        home + ".cache/node/corepack/v1/pnpm/8.15.1/dist/pnpm.cjs",
        home + ".cache/node/corepack/v1/@scope/tool/1.2.3-rc/bin/x",
        home + ".cache/node/corepack/v1/corepack-12-ab.cd/x",
        home + ".cache/deno/npm/registry.npmjs.org/@types/node/20.1.0/index.d.ts",
        home + ".cache/typescript/5.3/node_modules/x/y.d.ts",
        home + ".cache/pnpm/metadata-v1.3/registry.npmjs.org/@scope/pkg.jsonl",
        home + ".cache/pnpm/v10/metadata/registry.npmjs.org/pkg.json",
        home + ".cache/erlang-history/erlang-shell-log.12",
        home + ".cache/erlang-history/erlang-shell-log.idx",
        home + ".cache/ksycoca5_en_abc+DEF=",
        home + ".cache/icon-cache.kcache",
        home + ".cache/mozilla/firefox/x.default/cache2/index",
        home + ".cache/mozilla/firefox/x.default/startupCache/urlCache.bin",
        home + ".cache/mozilla/firefox/x.default/startupCache/webext.sc.lz4",
        home + ".mozilla/firefox/x.default/activity-stream.newtab_content_event_stats.json",
        home + ".config/app/Default/Cache/Cache_Data/index-dir/the-real-index",
        home + ".config/app/Default/No_Vary_Search/snapshot.baf",
        home + ".config/app/Default/No_Vary_Search/journal.baj",
        home + ".cache/mesa_shader_cache/index",
        home + ".cache/go-build/README",
        home + ".cache/go-build/trim.txt",
        home + ".cache/dmenu_run",
        home + ".cache/rofi.pid",
        home + ".cache/mc/Tree",
        home + ".local/state/nvim/log",
        home + ".local/state/nvim/lsp.log",
        home + ".cache/openbox/openbox.log",
        home + ".cache/x/CACHEDIR.TAG",
        home + ".cache/composer/.htaccess",
        home + ".local/share/racket/db.zo",
        home + ".fasd",
        home + ".cache/node/corepack/lastKnownGood.json",
        home + ".cache/keepassxc/keepassxc.ini",
        home + ".cache/yarn/v6/npm-is-number-6.0.0-" + hex40 + "-integrity/node_modules/is-number/index.js",
        home + ".cache/yarn/v6/npm-is-number-6.0.0-" + hex40 + "-integrity/node_modules/is-number/.yarn-tarball.tgz",
        home + "Documents/notes/readme.txt",
        home + "Projects/app/src/main.cpp",
        home + "Music/album/01 - track.flac",
        home + ".local/share/app/abcdef",
        home + "x/abdefg",
        home + "x/abcdefg",
        home + "x/ABCDEF",
        home + "x/ab.cd",
        home + "x/abcccde",
        home + "x/xyyzw",
        home + "x/acdef",
        home + "x/b/y",
        home + "x/b/x",
        home + "x/]",
        home + "x/ab.",
        home + "x/abccde",
        home + "x/defg",
        home + "x/|cdef",
        home + ".cache/pip/wheels/aa/bb/cc/" + std::string(50, 'd') + "/origin.json",
        "abdefg",
        "/",
        "",
    };
    std::vector<std::string> paths;
    for (const std::string& path : shapes) {
        paths.push_back(path);
        if (path.empty())
            continue;
        paths.push_back(path.substr(0, path.rfind('/')));
        paths.push_back(path.substr(0, path.size() - 1));
        paths.push_back(path.substr(0, path.size() - 1) + (path.back() == 'x' ? "y" : "x"));
        std::string capitals = path;
        std::transform(capitals.begin() + std::ptrdiff_t(path.rfind('/') + 1), capitals.end(), capitals.begin() + std::ptrdiff_t(path.rfind('/') + 1),
                       [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; });
        paths.push_back(capitals);
        std::string doubled = path;
        doubled.insert(doubled.size() / 2, 1, doubled[doubled.size() / 2]);
        paths.push_back(doubled);
    }
    return paths;
}

struct Comparison {
    std::vector<std::string> disagreements; // "pattern at path": matched, yet not a candidate
    std::size_t matched = 0;                // pairs of a pattern and a path that match
    std::vector<std::string> unmatched;     // the catalogue's patterns no path matches
};

// Each pattern matched alone beside the set's answers: whatever matches must be a candidate, and
// the set matches where any pattern does.
Comparison compared(const std::vector<std::string>& patterns, const std::vector<std::string>& paths,
                    const EndPatternSet::TextOf& textOf)
{
    const EndPatternSet set(patterns, textOf);
    std::vector<BytePattern> alone;
    std::string error;
    for (const std::string& pattern : patterns)
        alone.emplace_back(pattern, BytePattern::Anchor::end, error);
    Comparison comparison;
    std::vector<bool> anyMatch(patterns.size(), false);
    EndPatternSet::Candidates candidates;
    for (const std::string& path : paths) {
        set.candidates(path, candidates);
        bool any = false;
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            if (!alone[i].matches(path))
                continue;
            any = true;
            anyMatch[i] = true;
            ++comparison.matched;
            if (!candidates.has(i))
                comparison.disagreements.push_back(patterns[i] + " at " + path);
        }
        if (set.matches(path) != any)
            comparison.disagreements.push_back("the set at " + path);
    }
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        if (!anyMatch[i] && !EndPatternSet::requiredText(patterns[i]).empty())
            comparison.unmatched.push_back(patterns[i]);
    }
    return comparison;
}

// Exact: a pattern the set leaves out for a path could not have matched it. Every pattern the set
// knows by a text is matched by some path here, so that leaving one out wrongly would show.
TEST(EndPatternSetTest, LeavesOutOnlyPatternsThatCannotMatch)
{
    const Comparison comparison = compared(patternsToCompare(), pathsToCompare(), EndPatternSet::requiredText);
    EXPECT_TRUE(comparison.disagreements.empty()) << ::testing::PrintToString(comparison.disagreements);
    EXPECT_TRUE(comparison.unmatched.empty()) << ::testing::PrintToString(comparison.unmatched);
}

// The files of one folder in turn, then those of other folders as long: a pattern is a candidate
// exactly where its text stands in the whole path, whether in the folder, over its last "/" or in
// the name, and whatever the folder asked before held.
TEST(EndPatternSetTest, AFoldersFilesInTurnAreEachToldByTheirWholePath)
{
    const EndPatternSet set({"cache/index\\.db", "tmp/state\\.json", "hdr/[^/]+", "x/abc/idx"});
    const struct {
        const char* path;
        const char* candidates; // by index, "1" a candidate
    } rows[] = {
        {"/h/u/cache/index.db", "1000"},
        {"/h/u/cache/state.json", "0000"},
        {"/h/u/cache/index.db", "1000"},
        {"/h/u/c/tmp/state.json", "0100"},
        {"/h/u/c/tmp/index.db", "0000"},
        {"/h/u/hdr/z/name", "0010"},
        {"/h/u/hdr/z/other", "0010"},
        {"/h/u/hdq/z/other", "0000"},
        {"/h/u/x/abc/idx", "0001"},
        {"/h/u/x/abc/idy", "0000"},
        {"/h/u/y/abc/idx", "0000"},
        {"cache/index.db", "1000"},
    };
    EndPatternSet::Candidates candidates;
    for (const auto& row : rows) {
        set.candidates(row.path, candidates);
        for (std::size_t i = 0; i < set.size(); ++i)
            EXPECT_EQ(candidates.has(i), row.candidates[i] == '1') << "pattern " << i << " at " << row.path;
    }
}

// Sets made one after another, each perhaps where the one before lay: each tells the texts of a
// folder by its own patterns.
TEST(EndPatternSetTest, EachSetTellsAFoldersTextsByItsOwn)
{
    for (const char* pattern : {"abc/[^/]+", "xyz/[^/]+"}) {
        const EndPatternSet set({pattern});
        EndPatternSet::Candidates candidates;
        set.candidates("/h/abc/x", candidates);
        EXPECT_EQ(candidates.has(0), std::string_view(pattern).starts_with("abc")) << pattern;
    }
}

// The comparison above tells a wrong text: the longest run of plain bytes anywhere in the source
// (inside groups of alternatives, before a "?") is one some matches lack.
TEST(EndPatternSetTest, ComparisonCatchesATextTakenLoosely)
{
    const auto loose = [](std::string_view pattern) {
        std::string best;
        std::string run;
        for (const char c : pattern) {
            if (BytePattern::isPlainByte(c)) {
                run.push_back(c);
                continue;
            }
            best = run.size() > best.size() ? run : best;
            run.clear();
        }
        return run.size() > best.size() ? run : best;
    };
    const Comparison comparison = compared(patternsToCompare(), pathsToCompare(), loose);
    EXPECT_FALSE(comparison.disagreements.empty());
}

} // namespace
