#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>

#include <vector>

// The model candidates of the folder analysis window: names in the order the
// search found them, each with a tick the user sets to strike it out. The
// list view shows and edits it; registration reads the names from here.
class CandidateList : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

    void clear();
    // Appends unticked entries.
    void append(const QString& name);
    void append(const QStringList& names);
    [[nodiscard]] QStringList names() const;
    [[nodiscard]] bool isChecked(int row) const;
    void setChecked(int row, bool on);
    // Removes every ticked entry, from the last to the first.
    void removeChecked();

private:
    struct Entry {
        QString name;
        bool checked = false;
    };
    std::vector<Entry> m_entries;
};
