#pragma once

#include <QStringList>
#include <QWidget>

class TMainForm;
class QComboBox;
class QListWidget;
class QLabel;

// The folder analysis tool window ("フォルダー分析").
class TfrmFolderAnal : public QWidget {
    Q_OBJECT
public:
    explicit TfrmFolderAnal(TMainForm& main, QWidget* parent = nullptr);

    void setHDDName(const QStringList& list);
    void setTableName(const QString& tn);
    // Busy mark: an analysis or model search started here is running.
    void setBusy(bool busy) { m_busy = busy; }
    [[nodiscard]] bool isBusy() const { return m_busy; }

    QComboBox* cmbHDDName = nullptr;
    QListWidget* ListBox2 = nullptr;
    QLabel* lblTotalPickup = nullptr;

private:
    TMainForm& m_main;
    bool FModelReg = false;
    bool m_busy = false;
};
