#pragma once

#include <QWidget>

class TMainForm;
class QLineEdit;
class QCheckBox;

// The registration set-up tool window ("自動登録").
class TSetupHDDfrm : public QWidget {
    Q_OBJECT
public:
    explicit TSetupHDDfrm(TMainForm& main, QWidget* parent = nullptr);

    [[nodiscard]] QString getHDDName() const { return FHDDName; }
    [[nodiscard]] QString getDrivename() const { return FDriveName; }
    [[nodiscard]] QString getpath() const { return FPath; }
    [[nodiscard]] QString getFilter() const { return FFilter; }
    [[nodiscard]] int getregistMode() const { return FRegistMode; }
    [[nodiscard]] bool getAppendMode() const;
    void setRegistFlag(bool flag) { FRegistFlag = flag; }
    void setCancelFlag(bool flag) { FCancel = flag; }
    [[nodiscard]] bool cancelFlag() const { return FCancel; }
    [[nodiscard]] bool registFlag() const { return FRegistFlag; }

    QLineEdit* HDDEdit = nullptr;
    QCheckBox* chkAppend = nullptr;

private:
    TMainForm& m_main;
    QString FHDDName;
    QString FDriveName;
    QString FFilter;
    QString FPath;
    bool FCancel = false;
    int FRegistMode = 0;
    bool FRegistFlag = false;
};
