#pragma once

#include "views/DriveComboBox.h"

#include <QWidget>

class ErrorDisplay;
class PageControl;
class OperationStarter;
class DiskSource;
class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QTreeView;

// The registration set-up tool window ("自動登録"): the disk's name, drive or
// folder, filter and append choice; START scans, 登録 registers, Cancel stops
// either. The choices are fixed at START and read back by the main window.
class TSetupHDDfrm : public QWidget {
    Q_OBJECT
public:
    explicit TSetupHDDfrm(ErrorDisplay& display, PageControl& pages, OperationStarter& operations,
                          DiskSource& disks, QWidget* parent = nullptr);

    [[nodiscard]] QString getHDDName() const { return FHDDName; }
    [[nodiscard]] QString getDrivename() const { return FDriveName; }
    [[nodiscard]] QString getpath() const { return FPath; }
    [[nodiscard]] QString getFilter() const { return FFilter; }
    [[nodiscard]] int getregistMode() const { return FRegistMode; }
    [[nodiscard]] bool getAppendMode() const;
    // The disk a new registration may replace (stored name), empty when the
    // user saw none: one registered meanwhile elsewhere is then kept.
    [[nodiscard]] QString getReplaceTable() const { return FReplaceTable; }
    // The disk a new registration from here has just made: 登録 pressed
    // again replaces it without asking, as it rewrites the same list.
    void setRegisteredTable(const QString& stored) {
        FReplaceAgreed = true;
        FReplaceTable = stored;
    }
    void setRegistFlag(bool flag) { FRegistFlag = flag; }
    void setCancelFlag(bool flag) { FCancel = flag; }
    [[nodiscard]] bool cancelFlag() const { return FCancel; }
    [[nodiscard]] bool registFlag() const { return FRegistFlag; }

    void FormCreate();
    // Refuses a typed character by setting Key to 0.
    void HDDEditKeyPress(QChar& Key);
    void DirListChange();
    void OKBtnClick();
    void CancelBtnClick();
    void registBtnClick();

    // The drive box follows the mounted volumes; choosing one moves DirList.
    void fillDrives();
    void DriveComboBoxEx1Change();
    // The directory list's current folder, with a trailing '/'.
    [[nodiscard]] QString currentFolder() const;
    // Moves the directory list to a folder, as a click in the tree would.
    void selectFolder(const QString& path);

    // Characters refused while typing the disk's name.
    [[nodiscard]] static bool isRefusedNameChar(QChar c);

    QGroupBox* GroupBox1 = nullptr; // "HDDの名前"
    QLineEdit* HDDEdit = nullptr;
    QGroupBox* GroupBox3 = nullptr; // "Drive"
    DriveComboBox* DriveComboBoxEx1 = nullptr;
    QGroupBox* GroupBox2 = nullptr; // "Folder", then the current folder
    QTreeView* DirList = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QGroupBox* GroupBox4 = nullptr; // "Filter"
    QLineEdit* Edit1 = nullptr;
    QCheckBox* chkAppend = nullptr;
    QToolButton* OKBtn = nullptr;
    QToolButton* CancelBtn = nullptr;
    QToolButton* registBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ErrorDisplay& m_display;
    PageControl& m_pages;
    OperationStarter& m_ops;
    DiskSource& m_disks;
    QFileSystemModel* m_dirModel = nullptr;
    bool m_ready = false; // set once the window is built
    QString FHDDName;
    QString FDriveName;
    QString FFilter;
    QString FPath;
    bool FCancel = false;
    int FRegistMode = 0;
    bool FRegistFlag = false;
    // A new registration of the list scanned last may replace a table of
    // its name: the user agreed at START, or there was none.
    bool FReplaceAgreed = false;
    QString FReplaceTable; // the table agreed to; empty when there was none
};
