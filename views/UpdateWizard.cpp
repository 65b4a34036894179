/*
 * Builds a two-page update-check wizard. The welcome page only shows where the update description
 * is read. Entering the second page, a small QWizardPage subclass that calls a callback from
 * initializePage, starts runCheck. runCheck asks UpdateCheck once for the outcome, logs it and
 * puts the message into lblResult. The back button is hidden on that last page.
 */
#include "views/UpdateWizard.h"

#include <QDir>
#include <QLabel>
#include <QVBoxLayout>
#include <QWizardPage>

namespace {

// The result page runs the check when it is entered.
class ResultPage : public QWizardPage {
public:
    ResultPage(std::function<void()> onEnter, QWidget* parent)
        : QWizardPage(parent), m_onEnter(std::move(onEnter)) {}
    // QWizard calls this each time the page is entered through Next, before the page is shown.
    void initializePage() override { m_onEnter(); }

private:
    std::function<void()> m_onEnter;
};

} // namespace

TUpdateWizard::TUpdateWizard(const QString& folder, const QString& location, const QString& version,
                             QWidget* parent)
    : QWizard(parent), m_check(folder, location, version) {
    setObjectName(QStringLiteral("WebUpdateWizard1"));
    setWindowTitle(tr("Tobrel Update"));
    setModal(true);
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnLastPage);
    setButtonText(QWizard::BackButton, tr("< 戻る"));
    setButtonText(QWizard::NextButton, tr("次へ >"));
    setButtonText(QWizard::FinishButton, tr("完了"));
    setButtonText(QWizard::CancelButton, tr("キャンセル"));
    // Relative paths of the update (its description, its log) are taken
    // from the program's folder.
    QDir::setCurrent(folder);

    auto* welcome = new QWizardPage(this);
    welcome->setTitle(tr("Tobrel の更新"));
    lblWelcome = new QLabel(tr("新しいバージョンがあるかどうかを確認します。\n更新情報: %1\n\n"
                               "「次へ」で確認を始めます。")
                                .arg(QDir::toNativeSeparators(m_check.descriptionPath())),
                            welcome);
    lblWelcome->setObjectName(QStringLiteral("lblWelcome"));
    lblWelcome->setWordWrap(true);
    (new QVBoxLayout(welcome))->addWidget(lblWelcome);
    addPage(welcome);

    auto* result = new ResultPage([this] { runCheck(); }, this);
    result->setTitle(tr("確認の結果"));
    lblResult = new QLabel(result);
    lblResult->setObjectName(QStringLiteral("lblResult"));
    lblResult->setWordWrap(true);
    lblResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    (new QVBoxLayout(result))->addWidget(lblResult);
    addPage(result);
    resize(520, 340);
}

QString TUpdateWizard::resultText() const {
    return lblResult->text();
}

void TUpdateWizard::runCheck() {
    // Only the first entry runs the check, so a second visit neither repeats it nor writes a
    // second log line.
    if (m_checked)
        return;
    m_checked = true;
    const UpdateCheck::Result r = m_check.run();
    QString text = m_check.message(r);
    if (r.outcome == UpdateCheck::Outcome::NewVersion)
        text += tr("\n\nこのプログラムは更新を取得しません。新しいバージョンを入手して"
                   "入れ替えてください。");
    // When the log write fails, the outcome is still shown, with a note added.
    if (!m_check.appendLog(r))
        text += tr("\n\n(WUPDATE.LOG に書き込めません)");
    lblResult->setText(text);
}
