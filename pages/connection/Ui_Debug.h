#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <deque>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// The raw debug console: a separate window (never a tab) that echoes every
// frame sent and received as hexadecimal text and queues raw bytes typed as
// hexadecimal on the active switcher link, exactly as typed (no framing, no
// reply awaited). The main window opens it for the administrator only.
class Ui_Debug : public QWidget
{
    Q_OBJECT
public:
    // Both boxes keep this many lines.
    static constexpr int kBoxLines = 200;
    // Received frames reach the box in batches, at most this often.
    static constexpr int kRecvBatchMs = 100;

    Ui_Debug();

    // A frame as upper-case hexadecimal pairs; module login bytes masked.
    static QString dumpText(const QByteArray &frame);
    // The lines the boxes show: the dump, and for a switcher frame the
    // command's name after it ("7B 7B 11 ...  [RouteTable]"). A sent frame is
    // named by the command row that makes it, a received one by its reply
    // code; a code the program does not take reads "Unknown (0x..)".
    static QString sentLine(const QByteArray &frame);
    static QString receivedLine(const QByteArray &frame);

    // What the receive box shows, with the frames still waiting for their batch.
    QString receivedText() const;
    QString sentText() const;
    // The send box, for typing into it (the window and the tests).
    QPlainTextEdit *sendBox() const { return sendBox_; }

signals:

public slots:
    void SLT_SETUP_UI_DEBUG();
    void SLT_CLOSE_UI_DEBUG();
    void SLT_Sync_Show_Recv(QByteArray frame);
    // A datagram from a network module. Its parameter block does not start
    // like a request, so it is masked by where it came from, not by its bytes.
    void SLT_Sync_Show_ModuleRecv(QByteArray datagram);
    void SLT_Sync_Show_Send(QByteArray frame);
    void SLT_SEND_DATA();
    void SLT_CLEAR_RECV_DATA();
    void SLT_CLEAR_SEND_DATA();
    void SLT_LimitTextEdit_HEX();
    void SLT_SELECT_HEX_FORMAT();
    void SLT_SELECT_ASCII_FORMAT();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void placeForm();
    void setFormatTexts(const QString &format);
    // Received frames are only kept (the last kBoxLines of them) until the
    // box is shown: a hidden console costs no text work however fast frames
    // come, and an open one turns them into text a batch at a time.
    void keepReceived(const QByteArray &frame, bool fromModule);
    void flushReceived() const;

    struct ReceivedFrame
    {
        QByteArray bytes;
        bool fromModule;
    };
    mutable std::deque<ReceivedFrame> recvWaiting_;
    QTimer *recvBatch_ = nullptr;

    QLabel *recvLabel_ = nullptr;
    QLabel *sendLabel_ = nullptr;
    QPlainTextEdit *recvBox_ = nullptr;
    QPlainTextEdit *sendBox_ = nullptr;
    QPushButton *recvClear_ = nullptr;
    QPushButton *sendClear_ = nullptr;
    QPushButton *sendButton_ = nullptr;
    QPushButton *hexButton_ = nullptr;
    QPushButton *asciiButton_ = nullptr;
    // The last non-empty send-box text that passed the input filter.
    QString lastAcceptedText_;
    // The send box as the filter last saw it, to tell what an edit typed.
    QString boxText_;
    bool echoing_ = false;
    bool filtering_ = false;
};
