#pragma once

#include "db/TableDataset.h"
#include "ops/OperationHost.h"

#include <exception>
#include <functional>

class Catalog;
class QWidget;

// What every window needs from the main window to reach the user: the
// messages and status texts of an operation host, and the error display that
// runs a handler and shows what escaped it.
class ErrorDisplay : public OperationHost {
public:
    // Runs an event handler; an error escaping it is shown in a message box
    // and what the handler had set (busy marks, hourglass, progress) is reset.
    virtual void guard(const std::function<void()>& handler) = 0;
    // A write typed into a grid, the navigator or the record panel: carried
    // out under the error display, or refused with a message while a long
    // operation runs.
    virtual void guardWrite(const std::function<void()>& write) = 0;
    // True (after saying so) when another window's long operation runs.
    [[nodiscard]] virtual bool refuseWhileOtherRuns(const QWidget* asker) = 0;
    virtual void showError(const std::exception& error) = 0;
    // Runs a read of the catalogue on a worker thread with a connection of
    // its own while the window stays live; writes typed meanwhile are
    // refused as during any operation. What job throws is thrown here.
    virtual void readOnWorker(const std::function<void(Catalog&)>& job) = 0;
    // Writes the rows a page shows (table, with the page's filter and order)
    // to a CSV file the user chooses, with progress and Cancel.
    virtual void exportRows(const QString& table, const TableDataset::View& view) = 0;
};
