/*
 * Supplies the model-folder tables and tool signatures, each built on its first call and then
 * handed out by reference, and turns hub entry names into display names. Nothing here touches the
 * disk. The detection paths and the part lists spell the same folders separately, so they have to
 * be changed together.
 */
#include "NimbraCore/Scanners/AIModelSpecs.h"

const QStringList& AIModelSpecs::detectionPaths()
{
    static const QStringList paths{".ollama/models", ".lmstudio/models", ".cache/lm-studio/models", ".cache/huggingface/hub"};
    return paths;
}

const QStringList& AIModelSpecs::ollamaModelsParts()
{
    static const QStringList parts{".ollama", "models"};
    return parts;
}

const std::array<QStringList, 2>& AIModelSpecs::lmStudioModelsRoots()
{
    static const std::array<QStringList, 2> roots{QStringList{".lmstudio", "models"},
                                                  QStringList{".cache", "lm-studio", "models"}};
    return roots;
}

const QStringList& AIModelSpecs::huggingFaceHubParts()
{
    static const QStringList parts{".cache", "huggingface", "hub"};
    return parts;
}

const AIModelSpecs::ToolSignature& AIModelSpecs::ollamaSignature()
{
    static const ToolSignature signature{{"com.electron.ollama", "ai.ollama.ollama"}, false, "ollama", {"ollama", "Ollama"}};
    return signature;
}

const AIModelSpecs::ToolSignature& AIModelSpecs::lmStudioSignature()
{
    static const ToolSignature signature{{"ai.elementlabs.lmstudio", "com.lmstudio"}, true, "lm studio", {"LM Studio"}};
    return signature;
}

QString AIModelSpecs::formatHuggingFaceName(const QString& name)
{
    // The first matching prefix decides; a name with none of them is returned unchanged.
    for (const HubPrefix& row : huggingFacePrefixes) {
        const QLatin1String prefix(row.prefix);
        if (!name.startsWith(prefix))
            continue;
        const QString rest = name.mid(prefix.size());
        // Dropping empty pieces makes --squad give just squad, while a--b--c becomes a/b--c.
        const QStringList pieces = rest.split(QStringLiteral("--"), Qt::SkipEmptyParts);
        QString formatted = rest;
        if (pieces.size() == 1)
            formatted = pieces.front();
        else if (pieces.size() > 1)
            formatted = pieces.front() + QLatin1Char('/') + pieces.mid(1).join(QStringLiteral("--"));
        const QLatin1String label(row.kindLabel);
        // A row with an empty label shows the bare name, without a leading colon.
        return label.isEmpty() ? formatted : label + QStringLiteral(": ") + formatted;
    }
    return name;
}
