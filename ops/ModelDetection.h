#pragma once

#include <QCoreApplication>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class Catalog;
class OperationHost;
class TableDataset;

// The window parts the model search needs; any may be left empty.
struct ModelDetectionHooks {
    std::function<void(const QString&)> setDockTab;
    std::function<void()> detachResultGrids;
    std::function<void()> attachResultGrids; // attach to the folder dataset and fit the columns
    std::function<void()> clearCandidates;
    std::function<void(const QString&)> addCandidate;
    // The search ended: select the first entry, show the count.
    std::function<void(int count)> finished;
};

// Gathers the distinct folder names beginning with "QX-" (letter case
// ignored for ASCII, as the filter does) from a folder table, column by
// column, in the order the folder dataset delivers its records.
class ModelDetection {
    Q_DECLARE_TR_FUNCTIONS(ModelDetection)

public:
    enum class Outcome { Finished, Cancelled, NotConnected };

    ModelDetection(Catalog& catalog, OperationHost& host, TableDataset& folderDataset,
                   ModelDetectionHooks hooks = {});

    // Searches folder table HDD; the folder dataset ends open on it, unfiltered.
    Outcome QXModelSerch(const QString& HDD);

    void setPumpSlice(int ms) { m_sliceMs = ms; }
    [[nodiscard]] const QStringList& candidates() const { return m_candidates; }

    // Writes the entries as (i, HDD, entry i) through the model dataset, opened
    // on HDD + "Model"; the table must exist. A cancel stops it before the next
    // entry. Returns the number of entries written.
    [[nodiscard]] static int writeModels(Catalog& catalog, TableDataset& models, const QString& HDD,
                                         const QStringList& entries, const OperationHost& host);

    static constexpr auto CancelMessage =
        QT_TRANSLATE_NOOP("ModelDetection", "モデルの抽出が中止されました");
    static constexpr auto SwitchTab = "テーブルの切り替え";
    static constexpr auto Pattern = "QX-*";
    static constexpr auto RegisteredMessage = QT_TRANSLATE_NOOP("ModelDetection", "Model登録終了");
    static constexpr auto RegisteredStatus = QT_TRANSLATE_NOOP("ModelDetection", " Model登録終了 ");
    static constexpr auto RegistrationCancelMessage =
        QT_TRANSLATE_NOOP("ModelDetection", "Model登録がキャンセルされました");
    static constexpr auto RegistrationCancelStatus =
        QT_TRANSLATE_NOOP("ModelDetection", " Model登録中断 ");

private:
    // Per folder column, the matching values in delivery order; false when cancelled.
    [[nodiscard]] bool gather(const QString& HDD, const QStringList& columns,
                              QList<QStringList>& matches);
    void cancel();
    void add(const QString& name);

    Catalog& m_catalog;
    OperationHost& m_host;
    TableDataset& m_folders;
    ModelDetectionHooks m_hooks;
    int m_sliceMs = 25;
    QStringList m_candidates;
    QSet<QString> m_seen; // beside the ordered list: a linear distinctness test
};
