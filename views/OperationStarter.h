#pragma once

#include <QString>
#include <QStringList>

class CandidateList;

// The operations the tool windows start; the main window carries them out
// (on a worker thread where they take long) and shows their results.
class OperationStarter {
public:
    virtual ~OperationStarter() = default;

    // Scan and registration.
    virtual void AutoRegistration() = 0;
    virtual void SelectRegHDDMode() = 0;
    // Asks the running operation to stop.
    virtual void AutoCancel() = 0;

    // Search.
    virtual void searchFile(const QString& HDD, const QString& text) = 0;
    virtual void releaseFilter() = 0;
    // False when the result table could not be made (the user has been told).
    [[nodiscard]] virtual bool AllHDDTableCreate(const QString& lst) = 0;
    virtual void searchAllDisks(const QStringList& disks, const QString& text) = 0;

    // Disks.
    virtual void TableChange(const QString& HDD) = 0;
    virtual void DeleteTable(const QString& HDD) = 0;

    // Folder analysis and models.
    // Makes the folder result page captioned `caption` the one the next
    // analysis shows its table in, adding it when there is none.
    virtual void openFolderPage(const QString& caption) = 0;
    virtual void FolderAnalysys(const QString& HDD) = 0;
    virtual void SearchQXModel(const QString& HDD) = 0;
    // Writes every name of LBox, ticked or not, as the model table of disk HDD.
    virtual void QXModelReg(const QString& HDD, bool flag, const CandidateList& LBox) = 0;
    virtual void QXModelCreate(const QString& lst) = 0;
};
