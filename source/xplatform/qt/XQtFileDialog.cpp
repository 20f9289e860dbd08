/*
 * Runs Qt's file dialog to open or save and hands back the chosen paths as bytes. Both choosers
 * empty the caller's result before anything can fail, so a false return leaves no stale path in
 * it. Only the open dialog goes through the proxy, which puts each file to the caller's filter.
 */
#include "XQtFileDialog.h"

#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImageReader>
#include <QSortFilterProxyModel>

#include "XCanvasWindow.h"

namespace {

// Sits between the dialog and its file system model; the dialog's own
// name filters stay empty.
class FilterProxy : public QSortFilterProxyModel {
public:
    explicit FilterProxy(const XQtFileDialog::Filter& filter) : itsFilter(filter) {}

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override {
        auto* model = qobject_cast<QFileSystemModel*>(sourceModel());
        // An empty filter lists everything; calling an empty std::function would throw.
        if (model == nullptr || !itsFilter) return true;
        QModelIndex index = model->index(sourceRow, 0, sourceParent);
        if (model->isDir(index)) return true;
        // The encoded path is a temporary, so the filter must not keep the pointer after it
        // returns.
        return itsFilter(QFile::encodeName(model->filePath(index)).constData());
    }

private:
    XQtFileDialog::Filter itsFilter;
};

}  // namespace

Boolean XQtFileDialog::ChooseExisting(Boolean multiple, const Filter& filter, std::vector<std::string>* paths,
                                      const char* prompt) {
    paths->clear();
    if (!XCanvasWindow::HasWindowSystem()) return FALSE;
    QFileDialog dialog;
    // Set before the proxy model below, which only Qt's own widget dialog applies.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (prompt && *prompt) dialog.setWindowTitle(QString::fromUtf8(prompt));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // The dialog owns the proxy.
    dialog.setProxyModel(new FilterProxy(filter));
    if (dialog.exec() != QDialog::Accepted) return FALSE;
    for (const QString& path : dialog.selectedFiles()) paths->push_back(QFile::encodeName(path).toStdString());
    return !paths->empty();
}

Boolean XQtFileDialog::ChooseNew(const char* defaultName, std::string* path, const char* prompt) {
    path->clear();
    if (!XCanvasWindow::HasWindowSystem()) return FALSE;
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (prompt && *prompt) dialog.setWindowTitle(QString::fromUtf8(prompt));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Accepts a name that does not exist yet, which the existing-file modes would refuse.
    dialog.setFileMode(QFileDialog::AnyFile);
    if (defaultName && *defaultName) dialog.selectFile(QString::fromUtf8(defaultName));
    if (dialog.exec() != QDialog::Accepted) return FALSE;
    QStringList chosen = dialog.selectedFiles();
    // Anything but exactly one name counts as a cancel, with *path still empty.
    if (chosen.size() != 1) return FALSE;
    *path = QFile::encodeName(chosen.front()).toStdString();
    return TRUE;
}

std::vector<std::string> XQtFileDialog::ImageSuffixes() {
    std::vector<std::string> suffixes;
    // The list follows the image plugins Qt finds at run time, so it can differ between
    // installations.
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        suffixes.push_back(format.toLower().toStdString());
    return suffixes;
}
