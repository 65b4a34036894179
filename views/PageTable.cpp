#include "views/PageTable.h"

#include "db/DbError.h"
#include "db/TableDataset.h"
#include "db/TableModel.h"
#include "views/ErrorDisplay.h"

PageTable::PageTable(Catalog& catalog, ErrorDisplay& display, QObject* page)
    : m_dataset(std::make_unique<TableDataset>(catalog)), m_source(new TableModel(page)) {
    m_source->setGuard(
        [&display](const std::function<void()>& write) { display.guardWrite(write); });
    // Said once the model is consistent again, not from inside its reset.
    QObject::connect(
        m_source, &TableModel::failed, page,
        [&display](const QString& text) { display.showError(DbError(text)); },
        Qt::QueuedConnection);
    m_source->setDataset(m_dataset.get());
}

PageTable::~PageTable() {
    // The model outlives this while the page's children are deleted.
    if (m_source)
        m_source->setDataset(nullptr);
}
