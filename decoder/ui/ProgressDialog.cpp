#include "decoder/ui/ProgressDialog.h"

#include "decoder/protocol/DecoderLog.h"
#include "decoder/ui/QProgressIndicator.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

ProgressDialog::ProgressDialog(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowModality(Qt::ApplicationModal);

    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setObjectName(QStringLiteral("busyCancel"));
    cancel_->setToolTip(QStringLiteral("取消"));
    cancel_->hide();
    label_ = new QLabel(this);
    label_->setAlignment(Qt::AlignCenter);
    label_->setStyleSheet(QStringLiteral("color:#0240E7;"));
    label_->hide();
    indicator_ = new QProgressIndicator(this);
    indicator_->setColor(QColor(0x00, 0xBB, 0x9E));
    connect(cancel_, &QPushButton::clicked, this, &ProgressDialog::slotOnCancelClick);

    watchdog_.setSingleShot(true);
    connect(&watchdog_, &QTimer::timeout, this, &ProgressDialog::onWatchdog);
}

void ProgressDialog::startAnimation()
{
    indicator_->startAnimation();
}

void ProgressDialog::stopAnimation()
{
    indicator_->stopAnimation();
}

void ProgressDialog::setCancelVisible(bool visible)
{
    cancel_->setVisible(visible);
    resizeEvent(nullptr);
}

void ProgressDialog::setCancelText(const QString &text)
{
    cancel_->setText(text);
    cancel_->setToolTip(text);
}

void ProgressDialog::slotOnCancelClick()
{
    emit signalOnCancel();
}

void ProgressDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(20, 90, 200, 0));
}

void ProgressDialog::resizeEvent(QResizeEvent *event)
{
    if (event)
        QDialog::resizeEvent(event);
    const int w = width();
    const int h = height();
    indicator_->setGeometry(w / 2 - 40, h / 2 - 40, 80, 80);
    label_->setGeometry(w / 2 - 50, h / 2 + 40, 100, 30);
    cancel_->setGeometry(w / 2 - 40, h / 2 + 80, 80, 30);
    // Only the bars are part of the window: where no compositor blends the
    // see-through background, the rest would show as a black square.
    QRegion shown = indicator_->barRegion().translated(indicator_->pos());
    if (!cancel_->isHidden())
        shown += cancel_->geometry();
    setMask(shown);
}

void ProgressDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (watchdogMs_ > 0)
        watchdog_.start(watchdogMs_);
}

void ProgressDialog::hideEvent(QHideEvent *event)
{
    watchdog_.stop();
    QDialog::hideEvent(event);
}

void ProgressDialog::onWatchdog()
{
    qCWarning(lcPreview) << "busy overlay closed by its watchdog";
    stopAnimation();
    reject();
    hide();
    emit signalWatchdog();
}
