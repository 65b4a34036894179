/*
 * Builds the main window from the options, then creates the nine other windows hidden. Each window
 * gets the main window for its interface parameters and as its last argument. They are stored in
 * it through setForms before the window is handed back.
 */
#include "app/Forms.h"

#include "views/Deletetable.h"
#include "views/DispFolderAnal.h"
#include "views/DispQXModel.h"
#include "views/FolderAnal.h"
#include "views/HDDFormUnit.h"
#include "views/ProjectFrm.h"
#include "views/SearchFormUnit.h"
#include "views/SetHDDUnit.h"
#include "views/Tablechange.h"

std::unique_ptr<TMainForm> createForms(TMainForm::Options options) {
    auto MainForm = std::make_unique<TMainForm>(std::move(options));
    TMainForm& m = *MainForm;
    // All created hidden; the main window owns them.
    auto hidden = [](QWidget* w) {
        w->hide();
        return w;
    };
    TMainForm::Forms f;
    // The lambda returns a plain QWidget pointer, so each result is cast back to the type just
    // constructed.
    f.SetupHDDfrm = static_cast<TSetupHDDfrm*>(hidden(new TSetupHDDfrm(m, m, m, m, &m)));
    f.frmProject = static_cast<TfrmProject*>(hidden(new TfrmProject(&m)));
    f.SearchFrm = static_cast<TSearchFrm*>(hidden(new TSearchFrm(m, m, m, &m)));
    f.formHDD = static_cast<TformHDD*>(
        hidden(new TformHDD(m, m, m, m.options().fileLauncher, m.options().deviceLinks, &m)));
    f.frmFolderAnal = static_cast<TfrmFolderAnal*>(hidden(new TfrmFolderAnal(m, m, m, &m)));
    f.frmDispAnal = static_cast<TfrmDispAnal*>(hidden(new TfrmDispAnal(m, &m)));
    f.formTableChange = static_cast<TformTableChange*>(hidden(new TformTableChange(m, m, &m)));
    f.frmDispQXModel = static_cast<TfrmDispQXModel*>(hidden(new TfrmDispQXModel(m, &m)));
    f.frmDeletetable = static_cast<TfrmDeletetable*>(hidden(new TfrmDeletetable(m, m, m, &m)));
    // This comes after all nine windows exist, because setForms connects the disk lists of four of
    // them.
    m.setForms(f);
    return MainForm;
}
