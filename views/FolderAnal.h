#pragma once

#include <QStringList>
#include <QWidget>

class ErrorDisplay;
class PageControl;
class OperationStarter;
class QComboBox;
class QGroupBox;
class QLabel;
class QListView;
class QToolButton;
class CandidateList;

// The folder analysis tool window ("フォルダー分析"): picks a disk, starts
// and cancels its analysis, and drives the model search and registration.
class TfrmFolderAnal : public QWidget {
    Q_OBJECT
public:
    explicit TfrmFolderAnal(ErrorDisplay& display, PageControl& pages, OperationStarter& operations,
                            QWidget* parent = nullptr);

    void setHDDName(const QStringList& list);
    void setTableName(const QString& tn);
    // Writes the number of candidates into lblTotalPickup, readable with its caption.
    void setPickupCount(int count);
    // Busy mark: an analysis or model search started here is running; the
    // buttons that start work refuse while it is set.
    void setBusy(bool busy);
    [[nodiscard]] bool isBusy() const { return m_busy; }
    [[nodiscard]] bool modelRegAllowed() const { return FModelReg; }
    // The model candidates that ListBox2 shows and edits.
    [[nodiscard]] CandidateList* candidates() const { return m_candidates; }

    void btnAnalClick();
    void btnCancelClick();
    void cmbHDDNameChange();
    void btnModelClick();
    void btnDeleteClick();
    void btnModelRegClick();

    QGroupBox* GroupBox1 = nullptr;
    QLabel* HDDLabel = nullptr;
    QComboBox* cmbHDDName = nullptr;
    QToolButton* btnAnal = nullptr;
    QToolButton* btnCancel = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QToolButton* btnModel = nullptr;
    QListView* ListBox2 = nullptr;
    QLabel* GradientLabel8 = nullptr;
    QLabel* lblTotalPickup = nullptr;
    QLabel* GradientLabel10 = nullptr;
    QToolButton* btnDelete = nullptr;
    QToolButton* btnModelReg = nullptr;

    static constexpr auto OwnTab = "フォルダー分析";
    static constexpr auto NoResultMessage =
        QT_TRANSLATE_NOOP("TfrmFolderAnal", "登録結果が見つかりません。");
    static constexpr auto NoDiskMessage =
        QT_TRANSLATE_NOOP("TfrmFolderAnal", "ディスクを選択してください。");

private:
    [[nodiscard]] QString disk() const;
    void selectOwnTab();

    ErrorDisplay& m_display;
    PageControl& m_pages;
    OperationStarter& m_ops;
    CandidateList* m_candidates = nullptr;
    bool FModelReg = false;
    bool m_busy = false;
};
