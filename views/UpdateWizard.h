#pragma once

#include "ops/UpdateCheck.h"

#include <QWizard>

class QLabel;

// The update wizard of start-up ("Tobrel Update"): makes the program's
// folder the current directory, then on its second page reads the update
// description, shows whether a newer version exists and logs the result to
// WUPDATE.LOG. It never downloads or runs anything.
class TUpdateWizard : public QWizard {
    Q_OBJECT
public:
    // location: where TobrelUp.inf is read (empty: the folder itself).
    TUpdateWizard(const QString& folder, const QString& location, const QString& version,
                  QWidget* parent = nullptr);

    [[nodiscard]] QString resultText() const;
    [[nodiscard]] bool checked() const { return m_checked; }

    QLabel* lblWelcome = nullptr;
    QLabel* lblResult = nullptr;

private:
    void runCheck();

    UpdateCheck m_check;
    bool m_checked = false;
};
