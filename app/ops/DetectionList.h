#pragma once

#include <QAbstractListModel>
#include <QString>

#include <vector>

// The detection list: full paths found by the last scan, the only input of
// registration. Appends are gathered and shown in batches (flush), never one
// view update per file.
class DetectionList : public QAbstractListModel {
    Q_OBJECT
public:
    explicit DetectionList(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void append(const QString& path) { m_paths.push_back(path); }
    // Makes the appended paths visible to views.
    void flush();
    void clear();
    [[nodiscard]] int count() const { return static_cast<int>(m_paths.size()); }
    [[nodiscard]] const QString& at(int i) const { return m_paths[static_cast<size_t>(i)]; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<QString> m_paths;
    int m_shown = 0;
};
