#pragma once

#include <QByteArray>
#include <QWidget>

class QPlainTextEdit;

// The raw debug console: a separate window (never a tab) that echoes every
// frame sent and received and queues raw bytes typed as hexadecimal.
class Ui_Debug : public QWidget
{
    Q_OBJECT
public:
    Ui_Debug();

    // A frame as upper-case hexadecimal pairs; module login bytes masked.
    static QString dumpText(const QByteArray &frame);

    QString receivedText() const;
    QString sentText() const;

signals:
    void SGL_UpdateEmit();

public slots:
    void SLT_SETUP_UI_DEBUG();
    void SLT_Sync_Show_Recv(QByteArray frame);
    void SLT_Sync_Show_Send(QByteArray frame);
    void SLT_SEND_DATA();

private:
    QPlainTextEdit *recvBox_ = nullptr;
    QPlainTextEdit *sendBox_ = nullptr;
    QPlainTextEdit *input_ = nullptr;
};
