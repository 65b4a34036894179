#pragma once

#include <QPointer>

#include <memory>

class Catalog;
class ErrorDisplay;
class QObject;
class TableDataset;
class TableModel;

// The dataset a result page owns on the window's connection and the model
// that shows it, so each page keeps showing its own table. Writes typed into
// the page's grid go through the error display, as in every other grid.
class PageTable {
public:
    PageTable(Catalog& catalog, ErrorDisplay& display, QObject* page);
    ~PageTable();
    PageTable(const PageTable&) = delete;
    PageTable& operator=(const PageTable&) = delete;

    [[nodiscard]] TableDataset& dataset() const { return *m_dataset; }
    [[nodiscard]] TableModel* source() const { return m_source; }

private:
    std::unique_ptr<TableDataset> m_dataset;
    QPointer<TableModel> m_source; // a child of the page
};
