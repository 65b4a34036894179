/*
 * Mirrors fields of a TableDataset's current row into line edits and plain-text memos, and writes
 * the user's typing back through setFieldValue. setDataset wires the dataset's row and reset
 * signals to load, which refreshes every binding through shownText and setShown; onTyped is the
 * reverse path. m_loading is raised for the whole of load so that text set by the program is not
 * taken for typing. Writes run through the guard if one is set, or else report errors through
 * failed.
 */
#include "views/RecordBinder.h"

#include "db/DbError.h"
#include "db/TableDataset.h"
#include "scan/FileNameCodec.h"

#include <QLineEdit>
#include <QPlainTextEdit>

RecordBinder::RecordBinder(QObject* parent) : QObject(parent) {}

void RecordBinder::setDataset(TableDataset* dataset) {
    // Old connections are dropped first, so a previous dataset can no longer call load on this
    // binder.
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataset = dataset;
    if (dataset != nullptr) {
        m_connections = {
            connect(dataset, &TableDataset::currentRowChanged, this, &RecordBinder::load),
            connect(dataset, &TableDataset::reset, this, &RecordBinder::load),
            connect(dataset, &TableDataset::rowChanged, this,
                    [this](int row) {
                        // Only a change to the row on screen matters; edits to other rows leave
                        // the controls alone.
                        if (m_dataset != nullptr && row == m_dataset->currentRow())
                            load();
                    }),
        };
    }
    // Runs even for a null dataset, which empties the controls and makes them read-only.
    load();
}

void RecordBinder::bind(QLineEdit* edit, const QString& field) {
    const Binding b{edit, field, false};
    m_bindings.append(b);
    // textEdited fires only for user input, not for setText, so no m_loading check is needed here.
    connect(edit, &QLineEdit::textEdited, this,
            [this, b](const QString& text) { onTyped(b, text); });
    setShown(b, shownText(b));
}

void RecordBinder::bind(QPlainTextEdit* memo, const QString& field, bool readable) {
    const Binding b{memo, field, readable};
    m_bindings.append(b);
    // textChanged also fires for setPlainText, hence the m_loading check that keeps load from
    // writing the shown text back.
    connect(memo, &QPlainTextEdit::textChanged, this, [this, b, memo] {
        if (!m_loading)
            onTyped(b, memo->toPlainText());
    });
    load();
}

QString RecordBinder::shownText(const Binding& binding) const {
    if (m_dataset == nullptr || !m_dataset->isOpen() || m_dataset->fieldIndex(binding.field) < 0)
        return {};
    const QString text = m_dataset->fieldText(binding.field);
    return binding.readable ? displayFileName(text) : text;
}

void RecordBinder::setShown(const Binding& binding, const QString& text) {
    // A control is usable only when the dataset is open and has the field; otherwise it becomes
    // read-only.
    setShown(binding, text,
             m_dataset != nullptr && m_dataset->isOpen() &&
                 m_dataset->fieldIndex(binding.field) >= 0);
}

void RecordBinder::setShown(const Binding& binding, const QString& text, bool usable) {
    QWidget* w = binding.widget;
    if (w == nullptr)
        return;
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // Comparing first keeps the cursor where it was when the text did not change.
        if (edit->text() != text) {
            edit->setText(text);
            edit->setCursorPosition(0);
        }
        edit->setReadOnly(!usable);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
        if (memo->toPlainText() != text)
            memo->setPlainText(text);
        memo->setReadOnly(!usable);
    }
}

void RecordBinder::load() {
    m_loading = true;
    QString error;
    try {
        for (const Binding& b : std::as_const(m_bindings))
            setShown(b, shownText(b));
    } catch (...) {
        // After any failure every bound control is blanked and locked, not only the one whose
        // field could not be read.
        error = currentExceptionText();
        for (const Binding& b : std::as_const(m_bindings))
            setShown(b, QString(), false);
    }
    m_loading = false;
    if (!error.isEmpty())
        Q_EMIT failed(error);
}

void RecordBinder::onTyped(const Binding& binding, const QString& text) {
    if (m_loading || m_dataset == nullptr || !m_dataset->isOpen() ||
        m_dataset->fieldIndex(binding.field) < 0) {
        return;
    }
    // Only what the user changed is written; the other fields keep their stored bytes.
    const auto write = [this, &binding, &text] {
        m_dataset->setFieldValue(binding.field, text);
        Q_EMIT edited();
    };
    if (m_guard) {
        m_guard(write);
        return;
    }
    try {
        write();
    } catch (...) {
        Q_EMIT failed(currentExceptionText());
    }
}
