#pragma once

#include <QStringList>
#include <QWidget>

class TMainForm;
class QComboBox;
class QLabel;

// The "テーブルの切り替え" tool window: picking a disk shows it in the browser.
class TformTableChange : public QWidget {
    Q_OBJECT
public:
    explicit TformTableChange(TMainForm& main, QWidget* parent = nullptr);

    void setTableList(const QStringList& List);
    void setTableName(const QString& tn);

    // The user picked an entry.
    void TableComboChange();

    QLabel* lblHDDName = nullptr;
    QComboBox* TableCombo = nullptr;

private:
    TMainForm& m_main;
};
