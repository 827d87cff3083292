/*
 * Checks the path rules that decide whether a location is a removable AI model target and whether
 * it belongs to Ollama or LM Studio. The paths are made up and nothing is created on disk. Two
 * questions are kept apart: isKnownTarget is strict and admits a removal, while the two tool
 * checks are wider, so that a running tool also covers places which may not be removed.
 */
#include "NimbraCore/Scanners/AI/AIModelSpecs.h"

#include <gtest/gtest.h>

namespace {

const FileURL modelHome = FileURL::fromPath("/home/u");

FileURL below(const QString& relative)
{
    return modelHome.appending(relative);
}

} // namespace

TEST(AIModelSpecsLocations, TargetsBelowTheHomeFolder)
{
    // Depth decides for known: below an LM Studio root one or two levels are accepted, the root
    // itself and a third level are not; the hub accepts exactly one level. Hidden names are
    // refused. A path with . or .. fails even where it would resolve to a valid target. The
    // lmStudio column stays true at depths where known is false.
    const struct {
        const char* relative;
        bool known;
        bool ollama;
        bool lmStudio;
    } rows[] = {
        {".ollama/models", true, true, false},
        {".ollama/models/blobs", false, false, false},
        {".ollama", false, false, false},
        {".lmstudio/models", false, false, true},
        {".lmstudio/models/pub", true, false, true},
        {".lmstudio/models/pub/model", true, false, true},
        {".lmstudio/models/pub/model/file", false, false, true},
        {".lmstudio/models/.cache", false, false, true},
        {".lmstudio/models/pub/.partial", false, false, true},
        {".cache/lm-studio/models", false, false, true},
        {".cache/lm-studio/models/pub/model", true, false, true},
        {".cache/lm-studio/models/pub/model/x", false, false, true},
        {".cache/huggingface/hub/models--a--b", true, false, false},
        {".cache/huggingface/hub/version.txt", true, false, false},
        {".cache/huggingface/hub", false, false, false},
        {".cache/huggingface/hub/.locks", false, false, false},
        {".cache/huggingface/hub/models--a--b/snapshots", false, false, false},
        {".cache/huggingface/other/x", false, false, false},
        {".ollama/models/../models", false, false, false},
        {".lmstudio/models/./pub", false, false, false},
        {"Documents/models", false, false, false},
    };
    for (const auto& row : rows) {
        const FileURL url = below(QString::fromUtf8(row.relative));
        EXPECT_EQ(AIModelSpecs::isKnownTarget(url, modelHome), row.known) << row.relative;
        EXPECT_EQ(AIModelSpecs::isOllamaTarget(url, modelHome), row.ollama) << row.relative;
        EXPECT_EQ(AIModelSpecs::isLMStudioTarget(url, modelHome), row.lmStudio) << row.relative;
    }
}

TEST(AIModelSpecsLocations, OutsideTheHomeFolderNothingMatches)
{
    // The path /home/u2 starts with the text /home/u, so a plain prefix comparison would wrongly
    // place it below the home folder.
    for (const char* path : {"/home/u", "/home/u2/.ollama/models", "/home/.ollama/models", "/srv/.lmstudio/models/pub"}) {
        const FileURL url = FileURL::fromPath(QString::fromUtf8(path));
        EXPECT_FALSE(AIModelSpecs::isKnownTarget(url, modelHome)) << path;
        EXPECT_FALSE(AIModelSpecs::isOllamaTarget(url, modelHome)) << path;
        EXPECT_FALSE(AIModelSpecs::isLMStudioTarget(url, modelHome)) << path;
    }
}

TEST(AIModelSpecsLocations, CaseVariantsAreRecognisedButNeverAdmitted)
{
    // A running tool refuses every spelling of its store, while only the exact spelling of the
    // store (and of the home folder) may be removed: on this file system the variants are other
    // folders.
    const FileURL variant = below(".Ollama/Models");
    EXPECT_TRUE(AIModelSpecs::isOllamaTarget(variant, modelHome));
    EXPECT_FALSE(AIModelSpecs::isKnownTarget(variant, modelHome));

    const FileURL lmVariant = below(".LMStudio/Models/pub");
    EXPECT_TRUE(AIModelSpecs::isLMStudioTarget(lmVariant, modelHome));
    EXPECT_FALSE(AIModelSpecs::isKnownTarget(lmVariant, modelHome));
    // Exact spelling is required down to the store root; publisher and model names below it are
    // free.
    EXPECT_TRUE(AIModelSpecs::isKnownTarget(below(".lmstudio/models/Pub/Model"), modelHome));

    const FileURL otherHomeSpelling = FileURL::fromPath("/home/U/.ollama/models");
    EXPECT_TRUE(AIModelSpecs::isOllamaTarget(otherHomeSpelling, modelHome));
    EXPECT_FALSE(AIModelSpecs::isKnownTarget(otherHomeSpelling, modelHome));
}

TEST(AIModelSpecsLocations, HomeAtTheRootOfTheFileSystem)
{
    // A home of / already ends in the separator, so appending another one before comparing would
    // find nothing below it.
    const FileURL root = FileURL::fromPath("/");
    EXPECT_TRUE(AIModelSpecs::isKnownTarget(FileURL::fromPath("/.ollama/models"), root));
    EXPECT_FALSE(AIModelSpecs::isKnownTarget(root, root));
}
