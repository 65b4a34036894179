#pragma once

#include <QStringList>
#include <QWidget>

class TMainForm;
class QComboBox;

// The "テーブルの切り替え" tool window.
class TformTableChange : public QWidget {
    Q_OBJECT
public:
    explicit TformTableChange(TMainForm& main, QWidget* parent = nullptr);

    void setTableList(const QStringList& List);
    void setTableName(const QString& tn);

    QComboBox* TableCombo = nullptr;

private:
    TMainForm& m_main;
};
