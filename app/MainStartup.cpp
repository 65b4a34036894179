// Start-up and shutdown of the main window.
#include "app/Main.h"

#include "db/DbError.h"
#include "db/TableKinds.h"
#include "db/mbd.h"
#include "views/Deletetable.h"
#include "views/FolderAnal.h"
#include "views/HDDFormUnit.h"
#include "views/SearchFormUnit.h"
#include "views/SetHDDUnit.h"
#include "views/Tablechange.h"

#include <QComboBox>
#include <QDir>

void TMainForm::FormShow() {
    FList.clear();
    switch (ADOConnection1.open(databasePath())) {
    case Catalog::OpenResult::Opened:
    case Catalog::OpenResult::Created:
        break;
    case Catalog::OpenResult::NotADatabase:
    case Catalog::OpenResult::Failed:
        throw DbError(ADOConnection1.lastError());
    }
    const QStringList names = ADOConnection1.tableNames();
    FList = diskTableNames(names);
    TableCombo->clear();
    TableCombo->addItems(FList);
    if (!FList.isEmpty()) {
        TableCombo->setCurrentIndex(0);
        ADOTable1->setTableName(FList.first());
        ADOTable1->open();
        ADOTable1->first();
    }
    dockTool(m_forms.SetupHDDfrm);
    dockTool(m_forms.SearchFrm);
    m_forms.SearchFrm->setTableList(FList);
    dockTool(m_forms.formTableChange);
    m_forms.formTableChange->setTableList(FList);
    if (!FList.isEmpty())
        HDDTableCreate(FList.first());
    dockTool(m_forms.frmDeletetable);
    if (!FList.isEmpty())
        m_forms.frmDeletetable->setTableList(FList);
    dockTool(m_forms.frmFolderAnal);
    m_forms.frmFolderAnal->setHDDName(FList);
    SetDockTab(QStringLiteral("自動登録"));
}

void TMainForm::FormClose() {
    if (m_closing)
        return;
    m_closing = true;
    ADOConnection1.disconnect();
    const QDir dir(m_options.folder);
    try {
        compactCatalogFile(databasePath(), dir.filePath(QStringLiteral("temp.mdb")));
    } catch (const std::exception& e) {
        showError(e);
    }
}

void TMainForm::FormResize() {}
