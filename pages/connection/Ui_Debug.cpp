#include "pages/connection/Ui_Debug.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/Conversions.h"
#include "link/CommandQueue.h"
#include "link/NetworkModule.h"

Ui_Debug::Ui_Debug() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("Ui_Debug"));
    recvBox_ = new QPlainTextEdit(this);
    sendBox_ = new QPlainTextEdit(this);
    input_ = new QPlainTextEdit(this);
    for (QPlainTextEdit *box : {recvBox_, sendBox_})
        box->setReadOnly(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(recvBox_);
    layout->addWidget(sendBox_);
    layout->addWidget(input_);
    hide();
}

QString Ui_Debug::dumpText(const QByteArray &frame)
{
    // Network-module datagrams (they begin with 0xFF) carry the module
    // login, which must never be shown.
    if (!frame.isEmpty() && quint8(frame.at(0)) == 0xFF)
        return networkModuleDumpText(frame);
    return toHexText(frame);
}

void Ui_Debug::SLT_SETUP_UI_DEBUG()
{
    show();
    raise();
}

static void appendLine(QPlainTextEdit *box, const QString &line)
{
    box->appendPlainText(line);
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
}

void Ui_Debug::SLT_Sync_Show_Recv(QByteArray frame)
{
    appendLine(recvBox_, dumpText(frame));
}

void Ui_Debug::SLT_Sync_Show_Send(QByteArray frame)
{
    appendLine(sendBox_, dumpText(frame));
}

QString Ui_Debug::receivedText() const { return recvBox_->toPlainText(); }
QString Ui_Debug::sentText() const { return sendBox_->toPlainText(); }

void Ui_Debug::SLT_SEND_DATA()
{
    const QByteArray bytes = hexTextToBytes(input_->toPlainText());
    if (bytes.isEmpty() || bytes.size() > 2047)
        return;
    TransportQueues *queues = activeTransport.load() == 2 ? &tcpClientQueues
                              : activeTransport.load() == 1 ? &serialPortQueues
                                                            : nullptr;
    if (!queues)
        return;
    enqueueBytes(*queues, TransportQueues::List::Send, reinterpret_cast<const quint8 *>(bytes.constData()),
                 quint32(bytes.size()), nullptr, 0);
    emit SGL_UpdateEmit();
}
