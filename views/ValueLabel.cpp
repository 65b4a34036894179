#include "views/ValueLabel.h"

#include <QLabel>

void showLabelValue(QLabel* label, const QString& caption, const QString& value) {
    label->setText(value);
    // Status texts carry leading and trailing blanks; a reader needs none.
    const QString spoken = value.trimmed();
    if (spoken.isEmpty()) {
        label->setAccessibleName(caption);
        return;
    }
    // A caption may end in its own colon ("ピックアップした件数:").
    const bool colon = caption.endsWith(u':') || caption.endsWith(u'：');
    label->setAccessibleName(caption + (colon ? QStringLiteral(" ") : QStringLiteral(": ")) +
                             spoken);
}
