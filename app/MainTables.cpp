// Table creation and the table pages of the main window.
#include "app/Main.h"

#include "db/TableKinds.h"
#include "ops/TableCreator.h"
#include "views/HDDFormUnit.h"

bool TMainForm::CreateTable(const QString& HDDName) {
    return TableCreator(ADOConnection1, *this).CreateTable(HDDName);
}

bool TMainForm::CreateFolderTable(int num, const QString& FolderName) {
    return TableCreator(ADOConnection1, *this).CreateFolderTable(num, FolderName);
}

bool TMainForm::CreateModelTable(const QString& MName) {
    return TableCreator(ADOConnection1, *this).CreateModelTable(MName);
}

void TMainForm::HDDTableCreate(const QString& lst) {
    ADOTable1->close();
    ADOTable1->setTableName(lst);
    // Ordered by ID from the start: one read of the row keys, not two.
    ADOTable1->setSortById(true);
    ADOTable1->open();
    // An earlier browser stays as a page; MF now names the new one.
    MF = new TformHDD(*this, *this, m_options.fileLauncher, AdvOfficePager1);
    MF->setTable(ADOTable1.get(), DataSource1);
    MF->setWindowTitle(lst);
    addPage(MF);
    MF->Gridfit();
}

bool TMainForm::AllHDDTableCreate(const QString& lst) {
    // The table is made anew (emptied) for every all-disk search. When it
    // cannot be, the name may lead to another table (a disk "allhddsearch"):
    // nothing may be written under it.
    if (!CreateTable(lst))
        return false;
    ADOTable5->close();
    ADOTable5->setTableName(lst);
    ADOTable5->open();
    // Every search adds one more page; earlier ones stay.
    MF2 = new TformHDD(*this, *this, m_options.fileLauncher, AdvOfficePager1);
    MF2->setTable(ADOTable5.get(), DataSource5);
    MF2->setWindowTitle(lst);
    addPage(MF2);
    return true;
}
