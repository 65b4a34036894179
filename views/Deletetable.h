#pragma once

#include <QStringList>
#include <QWidget>

class TMainForm;
class QComboBox;

// The "テーブルの削除" tool window.
class TfrmDeletetable : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDeletetable(TMainForm& main, QWidget* parent = nullptr);

    void setTableList(const QStringList& List);
    void setTableName(const QString& tn);

    QComboBox* TableCombo = nullptr;

private:
    TMainForm& m_main;
};
