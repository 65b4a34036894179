#pragma once

#include "ops/Elapsed.h"

#include <QStringList>
#include <QWidget>

class ErrorDisplay;
class PageControl;
class OperationStarter;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

// The search tool window ("検索"): a keyword, the disk to search (or every
// disk), Search and Clear.
class TSearchFrm : public QWidget {
    Q_OBJECT
public:
    explicit TSearchFrm(ErrorDisplay& display, PageControl& pages, OperationStarter& operations,
                        QWidget* parent = nullptr);

    void setTableList(const QStringList& List);
    void setTableName(const QString& tn);
    // Replaces the list with the disk tables among the names.
    void setHDDName(const QStringList& list);

    // The user picked a disk: its page comes to the front; nothing is searched.
    void TableComboChange();
    void btnSearchClick();
    void btnClearClick();

    [[nodiscard]] QString tableName() const { return FTName; }

    static constexpr auto SearchingText = QT_TRANSLATE_NOOP("TSearchFrm", "検索中....");
    static constexpr auto FinishedText =
        QT_TRANSLATE_NOOP("TSearchFrm", " 検索終了：... Errusped Time(sec) = ");
    static constexpr auto FinishedMessage = QT_TRANSLATE_NOOP("TSearchFrm", "検索終了");
    static constexpr auto NoDiskMessage =
        QT_TRANSLATE_NOOP("TSearchFrm", "HDDを選択してください。");

    QWidget* UpperPanel = nullptr;
    QWidget* LowerPanel = nullptr;
    QLabel* lblSearch = nullptr;
    QLineEdit* edtSearch = nullptr;
    QLabel* lblHDDName = nullptr;
    QComboBox* TableCombo = nullptr;
    QRadioButton* rdHDD = nullptr;
    QRadioButton* rdAll = nullptr;
    QToolButton* btnSearch = nullptr;
    QToolButton* btnClear = nullptr;

private:
    bool m_searching = false; // a search is running: the buttons are inert
    void search(const QString& keyword);

    ErrorDisplay& m_display;
    PageControl& m_pages;
    OperationStarter& m_ops;
    QString FTName;
    ElapsedClock initT;
};
