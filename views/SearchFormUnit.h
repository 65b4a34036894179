#pragma once

#include <QStringList>
#include <QWidget>

class TMainForm;
class QComboBox;
class QLineEdit;

// The search tool window ("検索").
class TSearchFrm : public QWidget {
    Q_OBJECT
public:
    explicit TSearchFrm(TMainForm& main, QWidget* parent = nullptr);

    void setTableList(const QStringList& List);
    void setTableName(const QString& tn);
    void setHDDName(const QStringList& list);

    QLineEdit* edtSearch = nullptr;
    QComboBox* TableCombo = nullptr;

private:
    TMainForm& m_main;
    QString FTName;
};
