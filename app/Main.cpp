/*
 * Builds the main window and its shared services: the catalogue location, datasets and grid
 * models, the operation panel, page control, left dock area, status bar and message boxes. Event
 * handlers run through guard, which counts nesting in m_handlerDepth. When a handler fails inside
 * a long operation's event pumping, guard puts back that operation's busy marks and progress
 * instead of clearing them. Long work runs through runOperation, readOnWorker or runWork, which
 * count m_operationDepth so that guardWrite and refuseWhileOtherRuns turn writes away meanwhile.
 * setForms must follow construction before any tool window can be docked.
 */
#include "app/Main.h"

#include "views/Deletetable.h"
#include "views/DiskComboBox.h"
#include "views/DispFolderAnal.h"
#include "views/DispQXModel.h"
#include "views/FolderAnal.h"
#include "views/HDDFormUnit.h"
#include "views/PanelLabel.h"
#include "views/ProjectFrm.h"
#include "views/SearchFormUnit.h"
#include "views/SetHDDUnit.h"
#include "views/Tablechange.h"
#include "views/ValueLabel.h"

#include "db/DbError.h"
#include "db/PgConnection.h"
#include "ops/CatalogLocation.h"
#include "ops/InstanceLock.h"
#include "ops/SearchIndexer.h"
#include "ops/WorkerHost.h"
#include "ops/WorkerThread.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStatusBar>
#include <QSysInfo>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TMainForm::TMainForm(Options options, QWidget* parent)
    : QMainWindow(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("MainForm"));
    // An empty folder is filled in before the catalogue path below is built, since
    // localCataloguePath reads m_options.folder.
    if (m_options.folder.isEmpty())
        m_options.folder = CatalogLocation::folderFor(QCoreApplication::applicationDirPath());
    // There are three cases. No catalogue given means Vinmark.mdb in the folder. A server address
    // is kept verbatim. Anything else is a file made absolute, so "cat.mdb" resolves against the
    // current working directory.
    if (m_options.catalogue.isEmpty())
        m_location = localCataloguePath();
    else if (PgConnection::isServerAddress(m_options.catalogue))
        m_location = m_options.catalogue;
    else
        m_location = QFileInfo(m_options.catalogue).absoluteFilePath();
    // All three datasets share the window's one connection, ADOConnection1; worker jobs open a
    // Catalog of their own instead.
    ADOTable1 = std::make_unique<TableDataset>(ADOConnection1);
    ADOTable2 = std::make_unique<TableDataset>(ADOConnection1);
    ADOTable4 = std::make_unique<TableDataset>(ADOConnection1);
    // The models are parented to the window, so Qt deletes them with it.
    DataSource1 = new TableModel(this);
    DataSource2 = new TableModel(this);
    // A cell typed into any grid is written under the error display; a grid
    // that cannot follow its dataset says why once it is consistent again.
    for (TableModel* source : {DataSource1, DataSource2}) {
        // Every cell write of both models goes through guardWrite. It is refused while a worker
        // operation runs, and its exceptions reach the message box.
        source->setGuard([this](const std::function<void()>& write) { guardWrite(write); });
        connect(
            source, &TableModel::failed, this,
            [this](const QString& text) { showError(DbError(text)); }, Qt::QueuedConnection);
    }
    // buildLayout must come first. The status panels and pager then exist before anything writes
    // to them, and FormCreate replaces the plain title set there with the version caption.
    buildLayout();
    buildShortcuts();
    FormCreate();
}

TMainForm::~TMainForm() = default;

void TMainForm::setForms(const Forms& forms) {
    // Only the pointers are copied; this struct does not own the windows.
    m_forms = forms;
    // Each disk list is read again when it drops down.
    const QList<QComboBox*> lists{
        m_forms.formTableChange != nullptr ? m_forms.formTableChange->TableCombo : nullptr,
        m_forms.SearchFrm != nullptr ? m_forms.SearchFrm->TableCombo : nullptr,
        m_forms.frmDeletetable != nullptr ? m_forms.frmDeletetable->TableCombo : nullptr,
        m_forms.frmFolderAnal != nullptr ? m_forms.frmFolderAnal->cmbHDDName : nullptr};
    for (QComboBox* list : lists) {
        if (auto* disks = qobject_cast<DiskComboBox*>(list))
            connect(disks, &DiskComboBox::aboutToDropDown, this,
                    [this] { refreshDiskLists(true); });
    }
}

QString TMainForm::localCataloguePath() const {
    return QDir(m_options.folder).filePath(QStringLiteral("Vinmark.mdb"));
}

QString TMainForm::databasePath() const {
    return onServer() ? localCataloguePath() : m_location;
}

bool TMainForm::onServer() const {
    // Derived from m_location on every call, so it follows whatever location is current.
    return PgConnection::isServerAddress(m_location);
}

void TMainForm::buildLayout() {
    setWindowTitle(QStringLiteral("Tobrel"));
    resize(1400, 860);

    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The operation panel across the top.
    OperationPanel = new QWidget(central);
    OperationPanel->setObjectName(QStringLiteral("OperationPanel"));
    OperationPanel->setFixedHeight(88);
    auto* opLayout = new QHBoxLayout(OperationPanel);
    auto* opCaption = new QLabel(tr("Operation"), OperationPanel);
    opCaption->setObjectName(QStringLiteral("OperationCaption"));
    btnDispDock = new QToolButton(OperationPanel);
    btnDispDock->setObjectName(QStringLiteral("btnDispDock"));
    btnDispDock->setText(tr("Dockingフォームの表示"));
    // InstantPopup makes a click on the button open the menu directly; the button has no action of
    // its own.
    btnDispDock->setPopupMode(QToolButton::InstantPopup);
    btnDispDock->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnDispDock->setMinimumHeight(40);
    DispDockMenu = new QMenu(btnDispDock);
    DispDockMenu->setObjectName(QStringLiteral("DispDockMenu"));
    DispDockMenu->addAction(tr("自動登録表示"), this, &TMainForm::DispAutoRegClick);
    DispDockMenu->addAction(tr("検索表示"), this, &TMainForm::DispSearchClick);
    DispDockMenu->addAction(tr("テーブル切り替え表示"), this, &TMainForm::DispTableChangeClick);
    DispDockMenu->addAction(tr("テーブル削除表示"), this, &TMainForm::DispDeltableClick);
    DispDockMenu->addAction(tr("フォルダー分析表示"), this, &TMainForm::DispFolderAnalClick);
    // The catalogue as a whole, after the windows: the disks another program
    // registered or deleted since the lists were read, and where it is.
    DispDockMenu->addSeparator();
    actRefresh = DispDockMenu->addAction(tr(RefreshText));
    actRefresh->setObjectName(QStringLiteral("actRefresh"));
    actRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    // The window-wide context lets F5 fire while the focus is anywhere in this window.
    actRefresh->setShortcutContext(Qt::WindowShortcut);
    connect(actRefresh, &QAction::triggered, this, [this] { refreshDiskLists(); });
    addAction(actRefresh); // F5 while the menu is closed
    actCatalogue = DispDockMenu->addAction(tr("カタログの場所..."));
    actCatalogue->setObjectName(QStringLiteral("actCatalogue"));
    // Remembered in the settings file: without one there is nowhere to keep it.
    actCatalogue->setEnabled(!m_options.settingsFile.isEmpty());
    connect(actCatalogue, &QAction::triggered, this, &TMainForm::CatalogueLocationClick);
    btnDispDock->setMenu(DispDockMenu);
    btnquit = new QPushButton(tr("終了"), OperationPanel);
    btnquit->setObjectName(QStringLiteral("btnquit"));
    btnquit->setToolTip(tr("Quit"));
    btnquit->setMinimumHeight(40);
    connect(btnquit, &QPushButton::clicked, this, &TMainForm::btnquitClick);
    opLayout->addWidget(opCaption);
    opLayout->addWidget(btnDispDock);
    opLayout->addStretch(1);
    opLayout->addWidget(btnquit);
    outer->addWidget(OperationPanel);

    // The page control; its first page holds the detection list.
    AdvOfficePager1 = new QTabWidget(central);
    AdvOfficePager1->setObjectName(QStringLiteral("AdvOfficePager1"));
    AdvOfficePager12 = new QWidget(AdvOfficePager1);
    AdvOfficePager12->setObjectName(QStringLiteral("AdvOfficePager12"));
    AdvOfficePager12->setWindowTitle(tr("検出経過"));
    auto* pageLayout = new QVBoxLayout(AdvOfficePager12);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    // The detection model is parented to the window, not to the list view that shows it.
    m_detection = new DetectionList(this);
    ListBox1 = new QListView(AdvOfficePager12);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // Uniform sizes spare the view measuring each row. With the batched layout, 50,000 rows are
    // laid out per pass.
    ListBox1->setUniformItemSizes(true);
    // Shown again after a scan of millions: laid out a slice per event-loop pass.
    ListBox1->setLayoutMode(QListView::Batched);
    ListBox1->setBatchSize(50000);
    ListBox1->setModel(m_detection);
    ListBox1->setAccessibleName(tr("検出経過"));
    pageLayout->addWidget(ListBox1);
    AdvOfficePager1->addTab(AdvOfficePager12, AdvOfficePager12->windowTitle());
    outer->addWidget(AdvOfficePager1, 1);

    TableCombo = new QComboBox(central);
    TableCombo->setObjectName(QStringLiteral("TableCombo"));
    // Never shown: it only carries the disk list that rebuildDiskLists fills.
    TableCombo->hide();
    setCentralWidget(central);

    // Tool windows dock on the left, tabbed at the bottom.
    setTabPosition(Qt::LeftDockWidgetArea, QTabWidget::South);
    setDockOptions(QMainWindow::AllowTabbedDocks | QMainWindow::AnimatedDocks);

    // Status bar: text, progress (or text), and a third panel.
    // 400, 300 and 130 pixels wide, narrower when the window is: at their
    // full widths they would hold the window wider than a small screen.
    StatusPanel0 = new PanelLabel(400, 160, this);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setMaximumWidth(400);
    StatusPanel1 = new QStackedWidget(this);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1->setMaximumWidth(300);
    StatusPanel1Text = new PanelLabel(300, 120, StatusPanel1);
    StatusPanel1Progress = new QProgressBar(StatusPanel1);
    StatusPanel1Progress->setRange(0, 100);
    StatusPanel1Progress->setFormat(QStringLiteral("%p%"));
    StatusPanel1Progress->setTextVisible(true);
    // The text label is added first, so the stack starts on it; setProgressMode swaps to the bar
    // and back.
    StatusPanel1->addWidget(StatusPanel1Text);
    StatusPanel1->addWidget(StatusPanel1Progress);
    // Wider when a text needs it (the count of unreadable folders).
    StatusPanel2 = new PanelLabel(130, 80, this);
    StatusPanel2->setObjectName(QStringLiteral("StatusPanel2"));
    // Named for assistive technology; the labels' names carry their texts too.
    showLabelValue(StatusPanel0, tr(StatusNames[0]), QString());
    showLabelValue(StatusPanel1Text, tr(StatusNames[1]), QString());
    showLabelValue(StatusPanel2, tr(StatusNames[2]), QString());
    StatusPanel1Progress->setAccessibleName(tr(StatusNames[1]));
    btnStatusCancel = new QToolButton(this);
    btnStatusCancel->setObjectName(QStringLiteral("btnStatusCancel"));
    btnStatusCancel->setText(tr("キャンセル"));
    btnStatusCancel->setAccessibleName(tr("キャンセル"));
    btnStatusCancel->hide();
    // The button only raises fCancel; the running operation sees it when it next reads the flag.
    connect(btnStatusCancel, &QToolButton::clicked, this, &TMainForm::AutoCancel);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    // Permanent widgets sit at the bar's right in the order added: Cancel, then panels 0, 1 and 2.
    statusBar()->addPermanentWidget(btnStatusCancel);
    statusBar()->addPermanentWidget(StatusPanel0);
    statusBar()->addPermanentWidget(StatusPanel1);
    statusBar()->addPermanentWidget(StatusPanel2);
    statusBar()->setSizeGripEnabled(true);
}

void TMainForm::FormCreate() {
    // Replaces the title set in buildLayout, and starts with the cancel flag and the four boolean
    // flags below cleared.
    setWindowTitle(versionCaption());
    fCancel = false;
    FFolderAnal = false;
    FModelFlag = false;
    FModelSerace = false;
    FModelReg = false;
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // m_shown makes the start-up sequence run on the first show only; any later show skips it.
    // guard shows a start-up error in a message box.
    if (!m_shown) {
        m_shown = true;
        guard([this] { FormShow(); });
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // While a guarded handler is still on the stack, the close is refused and retried. Every 50 ms
    // close() runs again and cancels again, until the handler depth has dropped to zero. m_closing
    // bypasses the wait.
    if (m_handlerDepth > 0 && !m_closing) {
        // A long operation is running inside a handler: closing the catalogue
        // under it would lose its work. Stop it and close once it has returned.
        AutoCancel();
        event->ignore();
        QTimer::singleShot(50, this, [this] { close(); });
        return;
    }
    rememberLayout();
    FormClose();
    QMainWindow::closeEvent(event);
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMainForm::btnquitClick() {
    close();
}

// --- docking ------------------------------------------------------------------

QDockWidget* TMainForm::dockOf(QWidget* tool) const {
    // A docked tool is found through the scroll area that dockTool wraps it in; a tool not yet
    // docked gives null.
    for (QDockWidget* d : m_docks) {
        const auto* scroller = qobject_cast<const QScrollArea*>(d->widget());
        if (scroller != nullptr && scroller->widget() == tool)
            return d;
    }
    return nullptr;
}

void TMainForm::dockTool(QWidget* tool) {
    if (tool == nullptr)
        return;
    QDockWidget* dock = dockOf(tool);
    // The first request builds the dock. Later requests reuse it and pull a floating one back into
    // the area.
    if (dock == nullptr) {
        dock = new QDockWidget(tool->windowTitle(), this);
        dock->setObjectName(tool->objectName() + QStringLiteral("Dock"));
        dock->setAllowedAreas(Qt::LeftDockWidgetArea);
        // On a small or scaled screen the window is shorter than a tool
        // window's controls: they scroll instead of being squeezed together.
        auto* scroller = new QScrollArea(dock);
        scroller->setObjectName(tool->objectName() + QStringLiteral("Scroller"));
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidgetResizable(true);
        scroller->setFocusPolicy(Qt::NoFocus); // Tab goes to the controls, not the frame
        scroller->setWidget(tool);
        dock->setWidget(scroller);
        dock->setMinimumWidth(391);
        // Keeps the dock's caption, and so its tab text, in step with the tool's title.
        connect(tool, &QWidget::windowTitleChanged, dock, &QDockWidget::setWindowTitle);
        // The loop keeps the last non-floating dock in the left area, and the new dock is tabbed
        // behind it, so the tools form one tab group. The first dock has none and is added alone.
        QDockWidget* previous = nullptr;
        for (QDockWidget* d : std::as_const(m_docks)) {
            if (!d->isFloating() && dockWidgetArea(d) == Qt::LeftDockWidgetArea)
                previous = d;
        }
        addDockWidget(Qt::LeftDockWidgetArea, dock);
        if (previous != nullptr)
            tabifyDockWidget(previous, dock);
        m_docks.append(dock);
    } else if (dock->isFloating()) {
        dock->setFloating(false);
    }
    // Both are shown, so a dock the user closed or a hidden tool comes back.
    tool->show();
    dock->show();
    // Run after every docking, since a new tab may not fit the bar.
    keepDockTabsWhole();
}

QStringList TMainForm::dockTabTexts() const {
    QStringList texts;
    for (const QDockWidget* d : m_docks)
        texts.append(d->windowTitle());
    return texts;
}

QString TMainForm::currentDockTab() const {
    // The raised dock of a tabbed group is the visible one.
    for (const QDockWidget* d : m_docks) {
        // The visible region is checked as well, so a dock covered by other tabs is not taken for
        // the raised one.
        if (d->isVisible() && !d->visibleRegion().isEmpty())
            return d->windowTitle();
    }
    // Otherwise the current tab of a tab bar that is a direct child of the window is used; empty
    // when there is none.
    for (const QTabBar* bar : findChildren<QTabBar*>()) {
        if (bar->parent() == this && bar->currentIndex() >= 0)
            return bar->tabText(bar->currentIndex());
    }
    return {};
}

void TMainForm::SetDockTab(const QString& TName) {
    for (QDockWidget* d : std::as_const(m_docks)) {
        // Callers name a tab by its caption as shown or by the Japanese one
        // the tool window's class translates into it.
        const auto* scroller = qobject_cast<const QScrollArea*>(d->widget());
        const QWidget* tool = scroller != nullptr ? scroller->widget() : nullptr;
        // Every matching dock is shown and raised, so when several match, the last one ends in
        // front.
        const QByteArray key = TName.toUtf8();
        if (d->windowTitle() == TName ||
            (tool != nullptr &&
             d->windowTitle() ==
                 QCoreApplication::translate(tool->metaObject()->className(), key.constData()))) {
            d->show();
            d->raise();
        }
    }
}

void TMainForm::DispAutoRegClick() {
    dockTool(m_forms.SetupHDDfrm);
}

void TMainForm::DispSearchClick() {
    // The search window gets the current disk list each time it is shown.
    dockTool(m_forms.SearchFrm);
    if (m_forms.SearchFrm != nullptr)
        m_forms.SearchFrm->setTableList(FList);
}

void TMainForm::DispTableChangeClick() {
    dockTool(m_forms.formTableChange);
    if (m_forms.formTableChange != nullptr)
        m_forms.formTableChange->setTableList(FList);
}

// Its disk list is left as it is.
void TMainForm::DispDeltableClick() {
    dockTool(m_forms.frmDeletetable);
}

void TMainForm::DispFolderAnalClick() {
    dockTool(m_forms.frmFolderAnal);
    if (m_forms.frmFolderAnal != nullptr)
        m_forms.frmFolderAnal->setHDDName(FList);
}

// --- pages --------------------------------------------------------------------

void TMainForm::addPage(QWidget* window) {
    // The index is not kept; the lambda below looks the page up afresh each time, since tabs
    // before it may have been removed.
    const int index = AdvOfficePager1->addTab(window, window->windowTitle());
    Q_UNUSED(index);
    connect(window, &QWidget::windowTitleChanged, this, [this, window](const QString& title) {
        const int i = AdvOfficePager1->indexOf(window);
        // A page already removed gives -1, so its later title changes are ignored although the
        // connection remains.
        if (i >= 0)
            AdvOfficePager1->setTabText(i, title);
    });
}

void TMainForm::removePage(QWidget* window) {
    const int i = AdvOfficePager1->indexOf(window);
    if (i >= 0)
        AdvOfficePager1->removeTab(i);
    // removeTab leaves the page alive, so it is hidden here.
    window->hide();
}

void TMainForm::activatePage(const QString& caption) {
    for (int i = 0; i < AdvOfficePager1->count(); ++i) {
        // There is no break. When two tabs share the caption, the later one ends up current; no
        // match leaves the current page as it was.
        if (AdvOfficePager1->tabText(i) == caption)
            AdvOfficePager1->setCurrentIndex(i);
    }
}

QWidget* TMainForm::findPage(const QString& caption) const {
    QWidget* found = nullptr;
    // The last tab with the caption wins here too; null when none matches.
    for (int i = 0; i < AdvOfficePager1->count(); ++i) {
        if (AdvOfficePager1->tabText(i) == caption)
            found = AdvOfficePager1->widget(i);
    }
    return found;
}

TformHDD* TMainForm::browserPage() const {
    // The QPointer members give null once their page has been deleted.
    return MF;
}

TformHDD* TMainForm::searchResultPage() const {
    return MF2;
}

TfrmDispAnal* TMainForm::folderResultPage() const {
    return FF;
}

TfrmDispQXModel* TMainForm::modelPage() const {
    return QXModel;
}

QWidget* TMainForm::statusPanel(int panel) const {
    switch (panel) {
    case 0:
        return StatusPanel0;
    case 1:
        return StatusPanel1;
    // Any number other than 0 or 1 means panel 2, so -1 and 5 both give StatusPanel2.
    default:
        return StatusPanel2;
    }
}

// --- status and messages ----------------------------------------------------------

void TMainForm::setStatusText(int panel, const QString& text) {
    switch (panel) {
    case 0:
        showLabelValue(StatusPanel0, tr(StatusNames[0]), text);
        break;
    case 1:
        showLabelValue(StatusPanel1Text, tr(StatusNames[1]), text);
        break;
    default:
        showLabelValue(StatusPanel2, tr(StatusNames[2]), text);
        break;
    }
}

QString TMainForm::statusText(int panel) const {
    switch (panel) {
    case 0:
        return StatusPanel0->text();
    case 1:
        return StatusPanel1Text->text();
    default:
        return StatusPanel2->text();
    }
}

void TMainForm::setProgressMode(bool progress) {
    // The casts give the two branches one common type.
    StatusPanel1->setCurrentWidget(progress ? static_cast<QWidget*>(StatusPanel1Progress)
                                            : static_cast<QWidget*>(StatusPanel1Text));
}

bool TMainForm::progressShown() const {
    return StatusPanel1->currentWidget() == StatusPanel1Progress;
}

void TMainForm::setProgress(int percent) {
    StatusPanel1Progress->setValue(percent);
}

int TMainForm::progressValue() const {
    return StatusPanel1Progress->value();
}

void TMainForm::information(const QString& text) {
    QMessageBox::information(this, QStringLiteral("Tobrel"), text);
}

void TMainForm::warning(const QString& text) {
    QMessageBox::warning(this, QStringLiteral("Tobrel"), text);
}

bool TMainForm::confirm(const QString& text) {
    // Anything but Ok, including Escape or closing the box, answers false.
    return QMessageBox::question(this, QStringLiteral("Tobrel"), text,
                                 QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Ok) == QMessageBox::Ok;
}

bool TMainForm::question(const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tobrel"), text,
                    QMessageBox::Yes | QMessageBox::No, this);
    box.button(QMessageBox::Yes)->setText(tr("はい"));
    box.button(QMessageBox::No)->setText(tr("いいえ"));
    // No is both the default and the escape button, so Enter, Escape or closing the box all answer
    // false unless Yes is clicked.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    box.exec();
    return box.clickedButton() == box.button(QMessageBox::Yes);
}

void TMainForm::processEvents() {
    // Handlers run from here nest inside the caller, which is why guard tracks m_handlerDepth.
    QCoreApplication::processEvents();
}

// --- the general error display -------------------------------------------------------

namespace {

// Counts a nesting level for the length of a scope.
class Depth {
public:
    // The destructor also runs while an exception unwinds, so the count is given back when the
    // handler throws.
    explicit Depth(int& depth) : m_depth(depth) { ++m_depth; }
    ~Depth() { --m_depth; }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;

private:
    int& m_depth;
};

} // namespace

void TMainForm::guard(const std::function<void()>& handler) {
    // A handler run from the event pumping of a long operation (a grid edit
    // during an analysis) must not release that operation's busy marks and
    // progress when it fails: those are put back as they were when it began.
    const bool nested = m_handlerDepth > 0;
    // The state is taken before the handler runs. Example: an analysis shows 40% in progress mode
    // when a grid edit fails during its event pumping. The bar is put back at 40% in progress
    // mode, not reset to 0.
    const bool setupBusy = m_forms.SetupHDDfrm != nullptr && m_forms.SetupHDDfrm->cancelFlag();
    const bool folderBusy = m_forms.frmFolderAnal != nullptr && m_forms.frmFolderAnal->isBusy();
    const bool progress = progressShown();
    const int percent = progressValue();
    try {
        const Depth depth(m_handlerDepth);
        handler();
    } catch (const std::exception& e) {
        if (nested) {
            // The hourglass is restored by each handler's own scope.
            if (m_forms.SetupHDDfrm != nullptr)
                m_forms.SetupHDDfrm->setCancelFlag(setupBusy);
            // setBusy is called only when the handler changed the mark.
            if (m_forms.frmFolderAnal != nullptr && m_forms.frmFolderAnal->isBusy() != folderBusy)
                m_forms.frmFolderAnal->setBusy(folderBusy);
            setProgress(percent);
            setProgressMode(progress);
        } else {
            // At the outermost level nothing runs beneath, so everything is cleared.
            resetAfterError();
        }
        showError(e);
    }
}

bool TMainForm::refuseWhileOtherRuns(const QWidget* asker) {
    const QWidget* setup = m_forms.SetupHDDfrm;
    const QWidget* folder = m_forms.frmFolderAnal;
    // The asking window's own busy mark is ignored, so its own operation does not refuse it; a
    // worker operation refuses every asker.
    const bool registering =
        setup != nullptr && setup != asker && m_forms.SetupHDDfrm->cancelFlag();
    const bool analysing = folder != nullptr && folder != asker && m_forms.frmFolderAnal->isBusy();
    if (!registering && !analysing && !operationRunning())
        return false;
    information(tr(OtherOperationRunning));
    return true;
}

void TMainForm::guardWrite(const std::function<void()>& write) {
    // Unlike refuseWhileOtherRuns, only a worker operation refuses a write here; the tool windows'
    // busy marks do not.
    if (operationRunning()) {
        information(tr(OtherOperationRunning));
        return;
    }
    guard(write);
}

void TMainForm::runWork(const std::function<void()>& job) {
    // The count goes back down even when the job throws, since Depth's destructor runs during
    // unwinding.
    const Depth depth(m_operationDepth);
    runOnWorkerThread(job);
}

void TMainForm::runOperation(const std::function<void(Catalog&, WorkerHost&)>& job) {
    WorkerHost host(this, *this, fCancel);
    // The location is copied, so the worker opens the path that was current when the operation
    // began.
    const QString path = m_location;
    // The background index builds wait: the operation gets the write lock at once.
    SearchIndexer* indexer = m_searchIndexer.get();
    if (indexer != nullptr)
        indexer->hold();
    // Runs on return and on exception, so the indexer is released and the cancel flag cleared
    // either way.
    const auto idle = qScopeGuard([this, indexer] {
        if (indexer != nullptr)
            indexer->release();
        // A Cancel meant for this operation does not stop the next one, and
        // a wait it reported is over.
        clearCancel();
        // Panel 2 is cleared only if it still shows the waiting text; any other text the operation
        // left there stays.
        if (statusText(2) == tr(WaitingForCatalogue))
            setStatusText(2, QString());
        // A table it replaced was renamed aside, to be dropped without holding anyone up.
        sweepDiscardedTables();
    });
    runWork([&] {
        // Each job opens its own Catalog on the worker thread rather than using ADOConnection1.
        Catalog catalog;
        // Another program holding the catalogue is waited for on this thread:
        // the window says so, and Cancel ends the wait.
        catalog.setBusyCallback([&host](int attempt) {
            // The waiting text is set on the first attempt only; the wait goes on until Cancel is
            // asked for.
            if (attempt == 0)
                host.setStatusText(2, tr(WaitingForCatalogue));
            return !host.cancelRequested();
        });
        const Catalog::OpenResult opened = catalog.open(path);
        // An existing or a newly created catalogue is accepted. Anything else becomes a DbError,
        // which comes out of runOperation.
        if (opened != Catalog::OpenResult::Opened && opened != Catalog::OpenResult::Created)
            throw DbError(catalog.lastError());
        job(catalog, host);
    });
}

void TMainForm::readOnWorker(const std::function<void(Catalog&)>& job) {
    // Unlike runOperation, there is no host, no busy callback, no indexer hold and no clearing of
    // the cancel flag.
    const QString path = m_location;
    runWork([&] {
        Catalog catalog;
        const Catalog::OpenResult opened = catalog.open(path);
        if (opened != Catalog::OpenResult::Opened && opened != Catalog::OpenResult::Created)
            throw DbError(catalog.lastError());
        job(catalog);
    });
}

void TMainForm::showError(const std::exception& error) {
    const auto* db = dynamic_cast<const DbError*>(&error);
    // A DbError's own text is preferred; any other exception shows what().
    const QString text = db != nullptr ? db->text() : QString::fromUtf8(error.what());
    QMessageBox::critical(this, QStringLiteral("Tobrel"), text);
}

void TMainForm::resetAfterError() {
    // Pops every stacked override cursor, however many nested handlers pushed.
    while (QApplication::overrideCursor() != nullptr)
        QApplication::restoreOverrideCursor();
    setProgress(0);
    setProgressMode(false);
    if (m_forms.SetupHDDfrm != nullptr)
        m_forms.SetupHDDfrm->setCancelFlag(false);
    if (m_forms.frmFolderAnal != nullptr)
        m_forms.frmFolderAnal->setBusy(false);
}

void TMainForm::wait100ms() {
    // With startupWaits off, this returns at once.
    if (m_options.startupWaits)
        QThread::msleep(100);
}
