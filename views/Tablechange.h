#pragma once

#include <QStringList>
#include <QWidget>

class ErrorDisplay;
class OperationStarter;
class QComboBox;
class QLabel;

// The "テーブルの切り替え" tool window: picking a disk shows it in the browser.
class TformTableChange : public QWidget {
    Q_OBJECT
public:
    explicit TformTableChange(ErrorDisplay& display, OperationStarter& operations,
                              QWidget* parent = nullptr);

    void setTableList(const QStringList& List);
    void setTableName(const QString& tn);

    // The user picked an entry.
    void TableComboChange();

    QLabel* lblHDDName = nullptr;
    QComboBox* TableCombo = nullptr;

private:
    ErrorDisplay& m_display;
    OperationStarter& m_ops;
};
