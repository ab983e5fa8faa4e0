#include "decoder/ui/bgpicture.h"
#include "decoder/protocol/DecoderLog.h"

#include "core/AppPaths.h"
#include "core/FileRead.h"
#include "core/FileSave.h"
#include "core/StatusWarnings.h"
#include "core/UiTexts.h"
#include "core/ui/Pictures.h"
#include "core/ui/WidgetKit.h"
#include "decoder/protocol/BoxHelpers.h"
#include "decoder/protocol/JsonMessages.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

bgpicture::bgpicture(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("bgpicture"));
    setWindowTitle(QStringLiteral("Form"));
    resize(596, 391);
    auto *layout = new QVBoxLayout(this);
    label_picture_ = new QLabel(this);
    label_picture_->setObjectName(QStringLiteral("label_picture"));
    label_picture_->setMinimumSize(576, 324);
    label_picture_->setAlignment(Qt::AlignCenter);
    layout->addWidget(label_picture_);
    layout->addStretch(1);
    auto *row = new QHBoxLayout;
    pushButton_load_ = makeButton(this, QStringLiteral("导入"), "pushButton_load");
    pushButton_apply_ = makeButton(this, QStringLiteral("应用"), "pushButton_apply");
    pushButton_delete_ = makeButton(this, QStringLiteral("删除"), "pushButton_delete");
    row->addStretch(1);
    row->addWidget(pushButton_load_);
    row->addWidget(pushButton_apply_);
    row->addWidget(pushButton_delete_);
    row->addStretch(1);
    layout->addLayout(row);
    connect(pushButton_load_, &QPushButton::clicked, this, &bgpicture::on_pushButton_load_clicked);
    connect(pushButton_apply_, &QPushButton::clicked, this, &bgpicture::on_pushButton_apply_clicked);
    connect(pushButton_delete_, &QPushButton::clicked, this, &bgpicture::on_pushButton_delete_clicked);
}

bgpicture::~bgpicture() = default;

void bgpicture::applyLanguageTexts()
{
    setWindowTitle(Ui_Picture_Win);
    pushButton_load_->setText(Ui_Picture_Load);
    pushButton_apply_->setText(Ui_Picture_Apply);
    pushButton_delete_->setText(Ui_Picture_Del);
}

void bgpicture::message(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void bgpicture::on_pushButton_load_clicked()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open File"), QString(),
                                                      QStringLiteral("Image Files (*.jpeg *.jpg)"));
    qCDebug(lcPreview) << path;
    if (!path.isEmpty())
        loadPicture(path);
}

void bgpicture::loadPicture(const QString &path)
{
    // Whatever was chosen before is given up with its picture: Apply never
    // sends one the window no longer shows.
    label_picture_->clear();
    picturePath_.clear();
    QFile file;
    openRegularFile(path, file); // a FIFO or folder reads as no picture
    QImageReader reader(&file);
    const QByteArray format = reader.format(); // from the content, not the name
    // Told by the size the file declares, before it is decoded: the box
    // takes no picture larger than its own, and a small file may declare
    // one of gigabytes.
    const QSize declared = reader.size();
    if (declared.isValid() && (declared.width() > kWidth || declared.height() > kHeight)) {
        message(M_Error, M_Tip_Select1080p);
        return;
    }
    QImage image = declared.isValid() ? reader.read() : QImage();
    if (image.isNull()) {
        message(M_Tip, M_Tip_Loadfailed);
        return;
    }
    QString sendPath = path;
    if (format != "jpeg") {
        // Re-encoded as 24-bit JPEG, kept where the operator finds it again.
        const QString saved = saveConverted(path, image);
        qCDebug(lcPreview) << "converted" << saved;
        if (saved.isEmpty()) {
            message(M_Tip, M_Tip_Saveconvertedfailed);
            return;
        }
        message(M_Tip, M_Tip_Saveconvertedsuccess + QStringLiteral(": ") + QDir::toNativeSeparators(saved));
        image = loadImage(saved);
        if (image.isNull()) {
            message(M_Tip, M_Tip_Loadsavedfailed);
            return;
        }
        sendPath = saved;
    }
    label_picture_->setPixmap(
        QPixmap::fromImage(image).scaled(label_picture_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picturePath_ = sendPath;
}

QString bgpicture::saveConverted(const QString &path, const QImage &image)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    if (!buffer.open(QIODevice::WriteOnly) || !image.convertToFormat(QImage::Format_RGB888).save(&buffer, "JPG"))
        return QString();
    const QFileInfo chosen(path);
    const QString name = chosen.completeBaseName() + QStringLiteral("-24bit");
    // Beside the chosen file; where that folder takes no file, in the
    // program's own picture folder. A file already there under that name
    // is the operator's and is never replaced: the next free name is taken.
    const QString pictures = programPath(QStringLiteral("/Preview/picture"));
    const QString folders[] = {chosen.absolutePath(), pictures};
    for (const QString &folder : folders) {
        QString why;
        if (folder == pictures && makeOwnFolder(QStringLiteral("/Preview/picture"), &why).isEmpty()) {
            reportStatusWarning(why);
            break;
        }
        for (int n = 0; n < 100; ++n) {
            const QString target = QDir(folder).filePath(
                name + (n == 0 ? QString() : QStringLiteral("-%1").arg(n)) + QStringLiteral(".jpg"));
            if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
                continue;
            if (saveFileWhole(target, jpeg, nullptr, folder))
                return target;
            break; // the folder takes no file: try the next one
        }
    }
    return QString();
}

bool bgpicture::haveTargetBox()
{
    if (isValidIPv4(targetBox_))
        return true;
    message(M_Tip, M_Tip_SelectBoxFirst);
    return false;
}

void bgpicture::on_pushButton_apply_clicked()
{
    if (!haveTargetBox())
        return;
    if (picturePath_.isEmpty()) {
        message(M_Error, M_Tip_Invalidpicture);
        return;
    }
    QFile file;
    const QSize size = openRegularFile(picturePath_, file) ? QImageReader(&file).size() : QSize();
    if (size != QSize(kWidth, kHeight)) {
        message(M_Error, M_Tip_Select1080p);
        return;
    }
    // The page reports the outcome through onUploadResult.
    emit signalpath(picturePath_);
}

void bgpicture::onUploadResult(bool success, const QString &failure)
{
    if (success)
        message(M_Tip, M_Tip_Sendsucces);
    else
        message(M_Error, failure);
}

void bgpicture::on_pushButton_delete_clicked()
{
    // Without a box nothing is removed: the picture stays for the next try.
    if (!haveTargetBox())
        return;
    emit signaldelbg(jsonCommand(boxjson::kClearBgImage));
    label_picture_->clear();
    picturePath_.clear();
}
