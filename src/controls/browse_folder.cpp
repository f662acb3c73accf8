/*
 * Lets the caller pick a folder, either from a modal tree dialog or, when a script is set, by
 * running that script with no dialog built. Both ways report a choice through selectionChanged,
 * which updates the public fields before it calls the caller's handler. While the dialog runs,
 * m_select, m_refresh, m_custom and m_dialog lead to objects local to Execute; they are cleared
 * before it returns, and the public methods test them to tell whether there is a dialog to act on.
 */
#include "controls/browse_folder.h"

#include <QCheckBox>
#include <memory>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
TBrowseFolder::Script& script()
{
    // Built on first use, so a script can be set even while other static objects are being
    // initialised.
    static TBrowseFolder::Script s;
    return s;
}
}  // namespace

QString ShortenPath(const QString& path, int maxLength)
{
    if (path.size() <= maxLength)
        return path;
    QStringList parts = path.split('/');
    // With fewer than three parts there is no middle folder to drop.
    if (parts.size() < 3)
        return path;
    // The last part is kept whatever its length, so the result can still be longer than maxLength.
    // With maxLength 20, "C:/Data/Stock/Reports/May" (25 characters) takes in "Reports" (18 in
    // all) but not "Stock" (24), giving "C:/.../Reports/May".
    const QString first = parts.first();
    QString tail = parts.last();
    // Keep as many folders from the end as fit after "first/.../".
    for (int i = parts.size() - 2; i >= 1; --i) {
        const QString candidate = parts[i] + "/" + tail;
        if ((first + "/.../" + candidate).size() > maxLength)
            break;
        tail = candidate;
    }
    return first + "/.../" + tail;
}

static TBrowseFolder::Script& defaultScript()
{
    static TBrowseFolder::Script s;
    return s;
}

void TBrowseFolder::SetScript(Script s)
{
    script() = std::move(s);
}

void TBrowseFolder::SetDefaultScript(Script s)
{
    defaultScript() = std::move(s);
}

TBrowseFolder::TBrowseFolder(QWidget* owner)
    : m_owner(owner)
{
}

TBrowseFolder::~TBrowseFolder() = default;

void TBrowseFolder::selectionChanged(const QString& path)
{
    // The fields are set before the handler runs, since it reads them from this object. A path
    // ending in a slash, such as a drive root, gives an empty DisplayName.
    Directory = path;
    DisplayName = QFileInfo(path).fileName();
    if (ShowPathInStatusArea)
        m_status = ShortenPath(path);
    if (OnSelectionChanged)
        OnSelectionChanged(*this);
}

void TBrowseFolder::SelectDirectory(const QString& dir)
{
    // With a dialog, moving the tree's current row is what leads to selectionChanged; a folder the
    // model cannot find changes nothing. Without one, the path is taken as given.
    if (m_select)
        m_select(dir);
    else
        selectionChanged(dir);
}

void TBrowseFolder::ClickCustomButton()
{
    // Toggling a check box from code does not emit clicked, so the handler call at the end is the
    // only one.
    if (m_custom && CustomButtonType == cbtCheckBox)
        m_custom->toggle();
    // No widget exists in a scripted run, so the field itself holds the state.
    if (CustomButtonType == cbtCheckBox && !m_custom)
        CustomButtonChecked = !CustomButtonChecked;
    if (OnCustomButtonClick)
        OnCustomButtonClick(*this);
}

void TBrowseFolder::CloseDialog()
{
    // A scripted run has no dialog to reject; Execute reads this flag there and turns the script's
    // OK into a cancel.
    m_closedByCode = true;
    if (m_dialog)
        m_dialog->reject();
}

void TBrowseFolder::RefreshTree()
{
    if (m_refresh)
        m_refresh();
}

bool TBrowseFolder::Execute()
{
    m_closedByCode = false;
    // A script that was set wins over the default one; the dialog is built only when both are
    // empty.
    const Script& run = script() ? script() : defaultScript();
    if (run) {
        // Same order as in the dialog: the starting folder is announced first, then OnInitialized
        // runs and may select another.
        if (QFileInfo(Directory).isDir())
            selectionChanged(Directory);
        if (OnInitialized)
            OnInitialized(*this);
        const bool ok = run(*this);
        return ok && !m_closedByCode;
    }

    QDialog dlg(m_owner);
    m_dialog = &dlg;
    dlg.setWindowTitle(Title.isEmpty() ? QString("Alegeti directorul") : Title);
    dlg.resize(480, 420);
    auto* layout = new QVBoxLayout(&dlg);
    auto* title = new QLabel(Title, &dlg);
    title->setWordWrap(true);
    layout->addWidget(title);

    auto* model = new QFileSystemModel(&dlg);
    model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    const QString root = RootFolder.isEmpty() ? QDir::rootPath() : RootFolder;
    model->setRootPath(root);
    auto* tree = new QTreeView(&dlg);
    tree->setModel(model);
    tree->setRootIndex(model->index(root));
    // Column 0 holds the folder name; the other columns are file details.
    for (int c = 1; c < model->columnCount(); ++c)
        tree->hideColumn(c);
    tree->header()->hide();
    layout->addWidget(tree, 1);

    auto* status = new QLabel(&dlg);
    layout->addWidget(status);

    auto* buttons = new QHBoxLayout;
    m_custom = nullptr;
    if (CustomButtonVisible) {
        if (CustomButtonType == cbtCheckBox) {
            auto* cb = new QCheckBox(CustomButtonCaption, &dlg);
            cb->setChecked(CustomButtonChecked);
            m_custom = cb;
        } else {
            m_custom = new QPushButton(CustomButtonCaption, &dlg);
        }
        m_custom->setMinimumWidth(CustomButtonWidth);
        m_custom->setEnabled(CustomButtonEnabled);
        QObject::connect(m_custom, &QAbstractButton::clicked, &dlg, [this] {
            if (OnCustomButtonClick)
                OnCustomButtonClick(*this);
        });
        buttons->addWidget(m_custom);
    }
    buttons->addStretch(1);
    auto* box = new QDialogButtonBox(&dlg);
    box->addButton("OK", QDialogButtonBox::AcceptRole);
    box->addButton("Renunta", QDialogButtonBox::RejectRole);
    QObject::connect(box, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    buttons->addWidget(box);
    layout->addLayout(buttons);

    // Connected before the first selection below, so the starting folder also passes through
    // selectionChanged. The label is set after that call because it shows the m_status the call
    // has just updated.
    QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, &dlg,
                     [this, model, status](const QModelIndex& current) {
                         selectionChanged(model->filePath(current));
                         status->setText(m_status);
                     });
    m_select = [tree, model](const QString& dir) {
        const QModelIndex idx = model->index(dir);
        if (idx.isValid()) {
            tree->setCurrentIndex(idx);
            tree->scrollTo(idx);
        }
    };
    // Setting the root path the model already has does nothing, so it is emptied first to make the
    // second call take effect.
    m_refresh = [model, root] { model->setRootPath(QString()); model->setRootPath(root); };
    if (QFileInfo(Directory).isDir()) {
        m_select(Directory);
        // The model reads folders in the background: scroll to the current one again as
        // the folders on its way are read, so it is in view when the dialog shows.
        const QString wanted = QDir::cleanPath(Directory);
        auto opened = std::make_shared<QElapsedTimer>();
        opened->start();
        QObject::connect(model, &QFileSystemModel::directoryLoaded, &dlg, [tree, model, wanted, opened](const QString& loaded) {
            // Only while the dialog opens: later loads follow the user's own moves.
            if (opened->elapsed() > 3000 || !wanted.startsWith(QDir::cleanPath(loaded)))
                return;
            const QModelIndex idx = model->index(wanted);
            if (idx.isValid()) {
                tree->setCurrentIndex(idx);
                tree->scrollTo(idx, QAbstractItemView::PositionAtCenter);
            }
        });
    }
    // Runs once m_select, m_refresh and m_custom are in place, so the handler can already select a
    // folder or refresh the tree.
    if (OnInitialized)
        OnInitialized(*this);

    const bool ok = dlg.exec() == QDialog::Accepted;
    // The check box state is copied back only on OK; after a cancel CustomButtonChecked keeps its
    // earlier value. The widget belongs to dlg, so it must be read before this function returns.
    if (ok && m_custom && CustomButtonType == cbtCheckBox)
        CustomButtonChecked = m_custom->isChecked();
    m_select = nullptr;
    m_refresh = nullptr;
    m_custom = nullptr;
    m_dialog = nullptr;
    // OK with no folder ever chosen counts as a cancel.
    return ok && !Directory.isEmpty();
}
