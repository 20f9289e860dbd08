// What a file manager's folder window does with files dropped on it, for
// the program tests under Xvfb:
//
//     tq_folder_drop_target <folder> <report file> <window title> <left> <top>
//
// A 320 x 200 window at (left, top) that takes drags offering a URI list
// (text/uri-list, over the X drag protocol as a file manager's window
// takes them) and copies each local file of a drop into the folder under
// its own name, as a copy, never replacing a file there. It appends a line
// to the report file when such a drag enters the window ("entered"), one
// at a drop with the number of its URLs ("dropped <n>"), and one for each
// of them: "copied <name>", or "refused <name>: <reason>". It runs until it is stopped.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

class FolderWindow : public QWidget {
public:
    FolderWindow(const QString& folder, const QString& report) : itsFolder(folder), itsReport(report) {
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (!event->mimeData()->hasUrls()) return;
        Report("entered", QString(), QString());
        event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (event->mimeData()->hasUrls()) event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        const QList<QUrl> urls = event->mimeData()->urls();
        Report("dropped", QString::number(urls.size()), QString());
        for (const QUrl& url : urls) {
            const QString from = url.toLocalFile();
            const QString name = QFileInfo(from).fileName();
            if (from.isEmpty() || name.isEmpty()) {
                Report("refused", url.toString(), "not a local file");
                continue;
            }
            const QString to = itsFolder + "/" + name;
            if (QFileInfo::exists(to)) {
                Report("refused", name, "a file of that name is there");
                continue;
            }
            QFile source(from);
            if (source.copy(to))
                Report("copied", name, QString());
            else
                Report("refused", name, source.errorString());
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }

private:
    void Report(const char* what, const QString& name, const QString& reason) const {
        QByteArray line = what;
        if (!name.isEmpty()) line += " " + name.toUtf8();
        if (!reason.isEmpty()) line += ": " + reason.toUtf8();
        QFile report(itsReport);
        if (report.open(QIODevice::Append)) report.write(line + "\n");
    }

    QString itsFolder;
    QString itsReport;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 6) {
        fprintf(stderr, "usage: %s <folder> <report file> <window title> <left> <top>\n", argv[0]);
        return 2;
    }
    FolderWindow window(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    window.setWindowTitle(QString::fromUtf8(argv[3]));
    window.setGeometry(atoi(argv[4]), atoi(argv[5]), 320, 200);
    window.show();
    return app.exec();
}
