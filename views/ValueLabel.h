#pragma once

#include <QString>

class QLabel;

// Shows `value` in a label that assistive technology reads by an accessible
// name: the name carries the caption and the value together ("状態: 登録中...."),
// since a label's own text is hidden behind its accessible name.
void showLabelValue(QLabel* label, const QString& caption, const QString& value);
