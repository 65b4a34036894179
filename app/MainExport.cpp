// Export of a page's rows to CSV: the file is chosen on the window, the rows
// are written on a worker with the operation's progress and Cancel.
#include "app/Main.h"

#include "ops/CsvExport.h"
#include "ops/WorkerHost.h"

#include <QDir>
#include <QFileDialog>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QToolButton>

void TMainForm::exportRows(const QString& table, const TableDataset::View& view) {
    guard([&] {
        if (refuseWhileOtherRuns(nullptr))
            return;
        QString folder = m_lastExportFolder;
        if (folder.isEmpty())
            folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty())
            folder = QDir::homePath();
        const QString suggested = QDir(folder).filePath(table + QStringLiteral(".csv"));
        const QString path =
            m_options.chooseExportFile
                ? m_options.chooseExportFile(suggested)
                : QFileDialog::getSaveFileName(this, tr("CSVに書き出す"), suggested,
                                               tr("CSVファイル (*.csv)"));
        if (path.isEmpty())
            return;
        m_lastExportFolder = QFileInfo(path).absolutePath();
        // No window of its own: its Cancel sits in the status bar meanwhile.
        btnStatusCancel->show();
        const auto hide = qScopeGuard([this] { btnStatusCancel->hide(); });
        runOperation([&](Catalog& catalog, WorkerHost& host) {
            (void)CsvExport(catalog, host).toFile({table, view}, path);
        });
    });
}
