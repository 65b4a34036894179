/*
 * Builds a dialog that chooses where the catalogue lives: the local file, shown only as selectable
 * text, or a PostgreSQL server given by an address typed into a line edit. The starting choice
 * follows the address passed in. choiceChanged keeps the address field and its label enabled only
 * while the server option is checked. On OK, accept runs the supplied check on the typed address
 * and keeps the dialog open with a warning when the check returns a reason. address() then gives
 * the trimmed address, or an empty string for the local file.
 */
#include "views/CatalogueDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CatalogueDialog::CatalogueDialog(const QString& localFile, const QString& inUse,
                                 const QString& address, Check check, QWidget* parent)
    : QDialog(parent), m_check(std::move(check)) {
    setObjectName(QStringLiteral("CatalogueDialog"));
    setWindowTitle(tr("カタログの場所"));
    auto* layout = new QVBoxLayout(this);

    lblInUse = new QLabel(tr("使用中: %1").arg(inUse), this);
    lblInUse->setObjectName(QStringLiteral("lblInUse"));
    lblInUse->setTextInteractionFlags(Qt::TextSelectableByMouse);

    rdLocal = new QRadioButton(tr("このコンピューターのファイル"), this);
    rdLocal->setObjectName(QStringLiteral("rdLocal"));
    rdLocal->setAccessibleDescription(QDir::toNativeSeparators(localFile));
    auto* localPath = new QLabel(QDir::toNativeSeparators(localFile), this);
    localPath->setObjectName(QStringLiteral("lblLocalFile"));
    localPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    localPath->setIndent(24);

    rdServer = new QRadioButton(tr("PostgreSQL サーバー"), this);
    rdServer->setObjectName(QStringLiteral("rdServer"));
    lblAddress = new QLabel(tr("アドレス:"), this);
    edtAddress = new QLineEdit(address, this);
    edtAddress->setObjectName(QStringLiteral("edtAddress"));
    edtAddress->setPlaceholderText(QStringLiteral("postgresql://user@host:5432/dbname"));
    edtAddress->setMinimumWidth(380);
    lblAddress->setBuddy(edtAddress);
    lblAddress->setIndent(24);

    lblNote = new QLabel(tr("パスワードはアドレスに書かず、~/.pgpass か\n"
                            "環境変数 PGPASSWORD に置いてください。\n"
                            "変更は次回の起動から使われます。"),
                         this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setWordWrap(true);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("キャンセル"));

    layout->addWidget(lblInUse);
    layout->addSpacing(8);
    layout->addWidget(rdLocal);
    layout->addWidget(localPath);
    layout->addSpacing(8);
    layout->addWidget(rdServer);
    layout->addWidget(lblAddress);
    layout->addWidget(edtAddress);
    layout->addSpacing(8);
    layout->addWidget(lblNote);
    layout->addStretch(1);
    layout->addWidget(buttons);

    (address.isEmpty() ? rdLocal : rdServer)->setChecked(true);
    connect(rdServer, &QRadioButton::toggled, this, &CatalogueDialog::choiceChanged);
    connect(buttons, &QDialogButtonBox::accepted, this, &CatalogueDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CatalogueDialog::reject);
    choiceChanged();
}

QString CatalogueDialog::address() const {
    // Whatever is typed is ignored while the local file is chosen.
    return rdServer->isChecked() ? edtAddress->text().trimmed() : QString();
}

void CatalogueDialog::choiceChanged() {
    edtAddress->setEnabled(rdServer->isChecked());
    lblAddress->setEnabled(rdServer->isChecked());
    // Focus moves only once the dialog is shown, so the call from the constructor does not grab
    // it.
    if (rdServer->isChecked() && isVisible())
        edtAddress->setFocus(Qt::OtherFocusReason);
}

void CatalogueDialog::accept() {
    // The local file is never checked, and without a check any server address is accepted.
    if (rdServer->isChecked() && m_check) {
        // The check receives the text untrimmed, while address() returns it trimmed.
        const QString why = m_check(edtAddress->text());
        if (!why.isEmpty()) {
            QMessageBox::warning(this, windowTitle(), why);
            edtAddress->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    QDialog::accept();
}
