#pragma once

#include "views/DriveComboBox.h"

#include <QStringList>
#include <QWidget>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeView;

// The file selection window ("ファイルの設定"): a folder, a filter and a
// list of its files with check boxes; OK collects the ticked names. Nothing
// in the program opens it.
class TfrmProject : public QWidget {
    Q_OBJECT
public:
    explicit TfrmProject(QWidget* parent = nullptr);

    // The folder whose files are listed (the directory list follows).
    void setFolder(const QString& folder);
    [[nodiscard]] QString folder() const { return m_folder; }

    void CountCheck();
    void btnSelectClick();
    void btnClearClick();
    void cmbChange();
    void DirListChange();
    void FormShow();
    void btOKClick();

    [[nodiscard]] QStringList selectedNames() const;

    QWidget* FolderPanel = nullptr;
    DriveComboBox* cmbDrive = nullptr;
    QTreeView* DirList = nullptr;
    QLabel* GradientLabel1 = nullptr;
    QComboBox* cmbFile = nullptr;
    QWidget* FilePanel = nullptr;
    QListWidget* listFile = nullptr;
    QPushButton* btnSelect = nullptr;
    QPushButton* btnClear = nullptr;
    QListWidget* SelectList = nullptr;
    QWidget* OKPanel = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

    QString Filter = QStringLiteral("*.*");
    int FCount = 0;

Q_SIGNALS:
    void accepted();
    void rejected();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillFiles();
    void driveChanged();

    QFileSystemModel* m_dirs = nullptr;
    QString m_folder;
};
