#include "UpgradeTestKit.h"

#include "SimUpgradeServer.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace upgradetest {

QString writeTestFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return f.fileName();
}

void chooseInNextFileDialog(const QString &path)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    auto answered = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, [timer, path, answered] {
        QFileDialog *open = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dlg = qobject_cast<QFileDialog *>(w);
            if (dlg && dlg->isVisible())
                open = dlg;
        }
        if (!open) {
            if (*answered) {
                timer->stop();
                timer->deleteLater();
            }
            return;
        }
        // The dialog opens in the folder of the last one (which an earlier
        // test may have removed, while its entries are still listed): go to
        // the file's folder and type its name, as an operator would
        // (selectFile leaves a focused name field alone). While the dialog
        // still loads the folder it may change the field; then this tick is
        // skipped and the next one types again.
        const QFileInfo file(path);
        if (open->directory().absolutePath() != file.absolutePath())
            open->setDirectory(file.absolutePath());
        if (auto *name = open->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(file.fileName());
        if (open->selectedFiles() != QStringList{path})
            return;
        *answered = true;
        static_cast<QDialog *>(open)->accept(); // QFileDialog::accept, as OK does
    });
    timer->start();
}

quint16 listenOnLoopbacks(const QList<sim::SimUpgradeServer *> &boxes)
{
    quint16 port = 0;
    for (int k = 0; k < boxes.size(); ++k) {
        const QHostAddress address(QStringLiteral("127.0.0.%1").arg(2 + k));
        if (!boxes[k]->listen(address, port))
            return 0;
        port = boxes[k]->port();
    }
    return port;
}

} // namespace upgradetest
