#include "views/SetHDDUnit.h"

#include "app/Main.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QVBoxLayout>

TSetupHDDfrm::TSetupHDDfrm(TMainForm& main, QWidget* parent) : QWidget(parent), m_main(main) {
    setObjectName(QStringLiteral("SetupHDDfrm"));
    setWindowTitle(QStringLiteral("自動登録"));
    auto* layout = new QVBoxLayout(this);
    HDDEdit = new QLineEdit(this);
    HDDEdit->setObjectName(QStringLiteral("HDDEdit"));
    chkAppend = new QCheckBox(QStringLiteral("追加登録"), this);
    chkAppend->setObjectName(QStringLiteral("chkAppend"));
    layout->addWidget(HDDEdit);
    layout->addWidget(chkAppend);
    layout->addStretch(1);
}

bool TSetupHDDfrm::getAppendMode() const {
    return chkAppend->isChecked();
}
