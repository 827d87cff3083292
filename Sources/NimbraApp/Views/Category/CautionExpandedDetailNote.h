#pragma once

#include "NimbraApp/Views/Design/RoundedBox.h"
#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QString>
#include <QStringList>

#include <optional>

class StyledLabel;

// The caution note inside a caution row's expanded details: a label, the item's note (translated
// and trimmed; none when blank, and without what its body or `saidBeside`, the other texts of the
// details, already say) and the reassurance for its removal method. GUI thread only.
class CautionExpandedDetailNote : public RoundedBox {
    Q_OBJECT
public:
    CautionExpandedDetailNote(std::optional<QString> warningNote, bool isPermanent, AppLanguage language,
                              QWidget* parent = nullptr, const QStringList& saidBeside = {});

    [[nodiscard]] std::optional<QString> noteText() const;
    [[nodiscard]] QString bodyText() const;

private:
    StyledLabel* note_;
    StyledLabel* body_;
};
