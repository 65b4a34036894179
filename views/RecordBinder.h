#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class TableDataset;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// Keeps a few edits showing fields of a dataset's current record, the way
// data-aware controls do: they follow the current row and every reset, and a
// user's typing goes into the dataset's edit buffer (posted by the caller).
// Field names match without regard to letter case.
class RecordBinder : public QObject {
    Q_OBJECT
public:
    explicit RecordBinder(QObject* parent = nullptr);

    void setDataset(TableDataset* dataset);
    [[nodiscard]] TableDataset* dataset() const { return m_dataset; }

    void bind(QLineEdit* edit, const QString& field);
    // A memo; readable=true shows stored file names in their readable form.
    void bind(QPlainTextEdit* memo, const QString& field, bool readable = false);

    // Shows the current record (or the edit buffer while editing) again.
    // Called by the dataset's signals, so it throws nothing: a record that
    // cannot be read leaves the controls empty and read-only, and failed() tells why.
    void load();

    // Runs the write of a user's typing; the browser passes its error display.
    using Guard = std::function<void(const std::function<void()>&)>;
    void setGuard(Guard guard) { m_guard = std::move(guard); }

Q_SIGNALS:
    // The user typed into a bound control: the dataset is in edit or insert state.
    void edited();
    // Showing the record (or, without a guard, writing the typing) failed;
    // the window shows the text.
    void failed(const QString& text);

private:
    struct Binding {
        QPointer<QWidget> widget;
        QString field;
        bool readable = false;
    };
    void onTyped(const Binding& binding, const QString& text);
    [[nodiscard]] QString shownText(const Binding& binding) const;
    void setShown(const Binding& binding, const QString& text);
    void setShown(const Binding& binding, const QString& text, bool usable);

    QPointer<TableDataset> m_dataset;
    QList<QMetaObject::Connection> m_connections;
    QList<Binding> m_bindings;
    bool m_loading = false;
    Guard m_guard;
};
