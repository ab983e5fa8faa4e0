#include "decoder/ui/CameraDialg.h"
#include "decoder/protocol/DecoderLog.h"

#include "core/UiTexts.h"
#include "core/ui/WidgetKit.h"
#include "decoder/net/DatagramReader.h"
#include "decoder/protocol/JsonMessages.h"

#include <QApplication>
#include <QDebug>
#include <QDrag>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

customlistwidget::customlistwidget(QWidget *parent) : QListWidget(parent)
{
    setDragEnabled(true);
    setDropIndicatorShown(true);
}

void customlistwidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && itemAt(event->pos()))
        pressPos_ = event->pos();
    QListWidget::mousePressEvent(event);
}

void customlistwidget::mouseMoveEvent(QMouseEvent *event)
{
    QListWidgetItem *item = itemAt(pressPos_);
    if (item && (event->buttons() & Qt::LeftButton)
        && (event->pos() - pressPos_).manhattanLength() > QApplication::startDragDistance()) {
        auto *mime = new QMimeData;
        mime->setText(item->data(Qt::UserRole).toString());
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction);
        return;
    }
    QListWidget::mouseMoveEvent(event);
}

tips::tips(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("tips"));
    setWindowTitle(QStringLiteral("Tips"));
    resize(1033, 376);
    auto *layout = new QVBoxLayout(this);
    auto *text = new QTextEdit(this);
    text->setObjectName(QStringLiteral("textEdit"));
    text->setReadOnly(true);
    text->setHtml(helpHtml());
    layout->addWidget(text);
}

QString tips::helpHtml()
{
    // The URL forms the common cameras and recorders answer to, all for one
    // example address; the password is an example too.
    return QStringLiteral(
        "<h3>RTSP 地址示例</h3>"
        "<p><b>第一类网络摄像机</b>(用户名 admin,密码 Exampl3Pass,地址 192.168.1.65,端口 554):</p>"
        "<p>主码流: rtsp://admin:Exampl3Pass@192.168.1.65:554/Streaming/Channels/101?transportmode=unicast&amp;profile=Profile_1<br>"
        "子码流: rtsp://admin:Exampl3Pass@192.168.1.65:554/Streaming/Channels/102?transportmode=unicast&amp;profile=Profile_1</p>"
        "<p><b>第一类网络录像机</b>(通道 1 与通道 2):</p>"
        "<p>通道1 主码流: rtsp://admin:Exampl3Pass@192.168.1.65:554/Streaming/Channels/101<br>"
        "通道1 子码流: rtsp://admin:Exampl3Pass@192.168.1.65:554/Streaming/Channels/102<br>"
        "通道2 主码流: rtsp://admin:Exampl3Pass@192.168.1.65:554/Streaming/Channels/201<br>"
        "通道2 子码流: rtsp://admin:Exampl3Pass@192.168.1.65:554/Streaming/Channels/202<br>"
        "通道1 录像回放: rtsp://admin:Exampl3Pass@192.168.1.65:554/Streaming/tracks/101?starttime=20240101t080000z&amp;endtime=20240101t090000z</p>"
        "<p><b>第二类网络摄像机</b>:</p>"
        "<p>主码流: rtsp://admin:Exampl3Pass@192.168.1.65:554/cam/realmonitor?channel=1&amp;subtype=0<br>"
        "子码流: rtsp://admin:Exampl3Pass@192.168.1.65:554/cam/realmonitor?channel=1&amp;subtype=1</p>"
        "<p><b>编码器节点</b>(无用户名和密码,端口 8554):</p>"
        "<p>主码流: rtsp://192.168.1.65:8554/ch0/0<br>"
        "子码流: rtsp://192.168.1.65:8554/ch0/1</p>"
        "<p>提示: 拖放预览请添加分辨率较低的子码流,高分辨率码流播放会卡顿。</p>");
}

CameraDialg::CameraDialg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CameraDialg"));
    setWindowTitle(QStringLiteral("Dialog"));
    resize(606, 407);
    auto *layout = new QVBoxLayout(this);
    listWidget_ = new customlistwidget(this);
    listWidget_->setObjectName(QStringLiteral("listWidget"));
    layout->addWidget(listWidget_);
    auto *row = new QHBoxLayout;
    auto button = [this](const QString &text, const char *name) {
        QPushButton *b = makeButton(this, text, name);
        b->setMinimumSize(84, 32);
        return b;
    };
    btn_add_ = button(QStringLiteral("添加"), "btn_add");
    btn_del_ = button(QStringLiteral("删除"), "btn_del");
    btn_ref_ = button(QStringLiteral("刷新"), "btn_ref");
    btn_start_ = button(QStringLiteral("开始"), "btn_start");
    btn_stop_ = button(QStringLiteral("结束"), "btn_stop");
    btn_tip_ = button(QStringLiteral("提示"), "btn_tip");
    btn_ref_->hide();
    row->addStretch(1);
    for (QPushButton *b : {btn_add_, btn_del_, btn_ref_, btn_start_, btn_stop_, btn_tip_})
        row->addWidget(b);
    row->addStretch(1);
    layout->addLayout(row);
    tips_ = new tips(this);
    connect(btn_add_, &QPushButton::clicked, this, &CameraDialg::on_btn_add_clicked);
    connect(btn_del_, &QPushButton::clicked, this, &CameraDialg::on_btn_del_clicked);
    connect(btn_start_, &QPushButton::clicked, this, &CameraDialg::on_btn_start_clicked);
    connect(btn_stop_, &QPushButton::clicked, this, &CameraDialg::on_btn_stop_clicked);
    connect(btn_tip_, &QPushButton::clicked, this, &CameraDialg::on_btn_tip_clicked);
}

void CameraDialg::applyLanguageTexts()
{
    setWindowTitle(Ui_Camera_Win);
    btn_add_->setText(Ui_Camera_Add);
    btn_del_->setText(Ui_Camera_Del);
    btn_start_->setText(Ui_Camera_Start);
    btn_stop_->setText(Ui_Camera_Stop);
    btn_tip_->setText(Ui_Camera_Tip);
}

void CameraDialg::refreshCameraList()
{
    qCDebug(lcPreview) << "refresh";
    listWidget_->clear();
    emit signalrefresh(jsonCommand(boxjson::kGetRtspConfig));
}

void CameraDialg::addCameraUrl(const QString &url)
{
    if (listWidget_->count() >= kMaxCameraUrls) {
        if (!unlisted_)
            unlisted_ = new CountLog(QStringLiteral("camera list: %1 URL(s) beyond the first ")
                                         + QString::number(kMaxCameraUrls) + QStringLiteral(" not listed"),
                                     this);
        unlisted_->add();
        return;
    }
    auto *item = new QListWidgetItem(maskUrlPassword(url), listWidget_);
    item->setData(Qt::UserRole, url);
}

QString CameraDialg::currentEntryUrl() const
{
    const QListWidgetItem *item = listWidget_->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void CameraDialg::on_btn_add_clicked()
{
    qCDebug(lcPreview) << "addnew";
    bool ok = false;
    const QString url = QInputDialog::getText(this, QStringLiteral("Add RTSP"),
                                              QStringLiteral("Please enter:") + QString(73, QLatin1Char(' ')),
                                              QLineEdit::Normal, QString(), &ok);
    if (ok && !url.isEmpty())
        emit signaladd(jsonSetRtspConfig(url));
    refreshCameraList();
}

void CameraDialg::on_btn_del_clicked()
{
    qCDebug(lcPreview) << "remove";
    if (listWidget_->count() == 0 || !listWidget_->currentItem())
        return;
    const QString url = currentEntryUrl();
    if (!url.isEmpty())
        emit signalremove(jsonDeleteRtspConfig(url));
    refreshCameraList();
}

void CameraDialg::on_btn_start_clicked()
{
    qCDebug(lcPreview) << "play";
    if (!listWidget_->currentItem())
        return;
    const QString url = currentEntryUrl();
    if (url == currentUrls_.value(box_))
        return;
    currentUrls_.insert(box_, url);
    emit signalplay(jsonOpenWindow(url));
}

void CameraDialg::on_btn_stop_clicked()
{
    currentUrls_.remove(box_);
    emit signalstop(jsonCommand(boxjson::kClearWindows));
}

void CameraDialg::on_btn_tip_clicked() { tips_->exec(); }
