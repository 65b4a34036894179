#pragma once

#include <QString>

class QWidget;

// The main window's page control and dock tab set, as the tool windows use them.
class PageControl {
public:
    virtual ~PageControl() = default;

    // Raises the dock tab captioned TName, shown or in the Japanese its
    // tool window translates (a stable name under every language).
    virtual void SetDockTab(const QString& TName) = 0;
    // Makes every page captioned `caption` the active page in turn.
    virtual void activatePage(const QString& caption) = 0;
    // The last page captioned `caption`, or nullptr.
    [[nodiscard]] virtual QWidget* findPage(const QString& caption) const = 0;
};
