#pragma once

#include <QDialog>

#include <functional>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// "カタログの場所": the local catalogue file or a catalogue on a PostgreSQL
// server, named by its address. An address holding a password is refused:
// the password belongs in ~/.pgpass or PGPASSWORD, never in the settings.
class CatalogueDialog : public QDialog {
    Q_OBJECT
public:
    // Why an address cannot be taken; empty when it can.
    using Check = std::function<QString(const QString& address)>;

    // localFile: the local catalogue as the user sees it; inUse: the
    // catalogue the window works on now, as shown to the user; address: the
    // server address chosen for the next start (empty: the local file).
    CatalogueDialog(const QString& localFile, const QString& inUse, const QString& address,
                    Check check, QWidget* parent);

    // The choice: a server address, or empty for the local file.
    [[nodiscard]] QString address() const;

    void accept() override;

    QLabel* lblInUse = nullptr;
    QRadioButton* rdLocal = nullptr;
    QRadioButton* rdServer = nullptr;
    QLabel* lblAddress = nullptr;
    QLineEdit* edtAddress = nullptr;
    QLabel* lblNote = nullptr;
    QDialogButtonBox* buttons = nullptr;

private:
    void choiceChanged();

    Check m_check;
};
