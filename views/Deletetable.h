/*
 * Declares the table-deletion tool window, whose three services are held by reference and so must
 * outlive it; its widgets are public members for the code that builds and fills it.
 */
#pragma once

#include <QStringList>
#include <QWidget>

class ErrorDisplay;
class PageControl;
class OperationStarter;
class QComboBox;
class QLabel;
class QToolButton;

// The "テーブルの削除" tool window: drops the chosen disk's table.
class TfrmDeletetable : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDeletetable(ErrorDisplay& display, PageControl& pages,
                             OperationStarter& operations, QWidget* parent = nullptr);

    void setTableList(const QStringList& List);
    void setTableName(const QString& tn);

    void btnDelHDDClick();

    QWidget* UpperPanel = nullptr;
    QWidget* LowerPanel = nullptr;
    QLabel* lblHDDName = nullptr;
    QComboBox* TableCombo = nullptr;
    QToolButton* btnDelHDD = nullptr;

private:
    ErrorDisplay& m_display;
    PageControl& m_pages;
    OperationStarter& m_ops;
};
