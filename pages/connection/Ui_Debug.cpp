/*
 * Shows traffic as hexadecimal text in two boxes and queues typed hexadecimal on the switcher
 * link. Received frames go into a bounded queue and reach the upper box in batches: from a
 * single-shot timer, when the window is shown, or when its text is read. Sent frames are echoed
 * into the lower box at once. The lower box is also the input, so a filter compares an edit with
 * the box as it last saw it and takes back anything but hex digits, spaces and line breaks. Two
 * flags keep the filter from judging the echo and its own repair.
 */
#include "pages/connection/Ui_Debug.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextCursor>
#include <QTimer>

#include "core/AppPaths.h"
#include "core/Conversions.h"
#include "core/FixedTexts.h"
#include "core/UiTexts.h"
#include "core/ui/MessageBoxes.h"
#include "core/ui/Pictures.h"
#include "core/ui/UiLayout.h"
#include "core/ui/WidgetKit.h"
#include "link/decode/ReplyDecoder.h"
#include "link/protocol/AudioProcessor.h"
#include "link/protocol/SwitcherCommands.h"
#include "link/protocol/SwitcherFrame.h"
#include "link/transport/SwitcherLink.h"
#include "link/protocol/NetworkModule.h"

namespace {

constexpr int kMargin = 10;
constexpr int kLabelH = 24;
constexpr int kButtonW = 90;
constexpr int kButtonH = 30;

// A frame is at most this long; anything longer cannot be a command.
constexpr int kMaxRawBytes = 2048;

// The line break goes before the new text, not after it, so the log does not end in an empty line
// and the first entry has no blank line above it.
void appendFrameText(QPlainTextEdit *box, const QString &text)
{
    appendToLog(box, box->document()->isEmpty() ? text : QStringLiteral("\r\n") + text);
}

} // namespace

// The window has no parent, so its creator owns it. It is built hidden; SLT_SETUP_UI_DEBUG()
// brings it up.
Ui_Debug::Ui_Debug() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("Ui_Debug"));
    setWindowTitle(SDebug_AppName);
    const QPixmap icon = loadPicture(programPath(QStringLiteral("/APP/Image/mainui_logo.png")));
    if (!icon.isNull())
        setWindowIcon(QIcon(icon));
    // Changing the flags of a visible window hides it in Qt, so this is settled before the first
    // show.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);

    recvLabel_ = new QLabel(this);
    recvLabel_->setObjectName(QStringLiteral("label_Recv"));
    sendLabel_ = new QLabel(this);
    sendLabel_->setObjectName(QStringLiteral("label_Send"));
    recvBox_ = makeLogView(this, "textEdit_Recv", kBoxLines);
    recvBox_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The send box is typed into, and bounded like the log above it.
    sendBox_ = new QPlainTextEdit(this);
    sendBox_->setObjectName(QStringLiteral("textEdit_Send"));
    sendBox_->setLineWrapMode(QPlainTextEdit::NoWrap);
    sendBox_->setMaximumBlockCount(kBoxLines);
    recvClear_ = new QPushButton(SDebug_Clear, this);
    recvClear_->setObjectName(QStringLiteral("pushButton_ClearRecv"));
    sendClear_ = new QPushButton(SDebug_Clear, this);
    sendClear_->setObjectName(QStringLiteral("pushButton_ClearSend"));
    sendButton_ = new QPushButton(SDebug_SendButton, this);
    sendButton_->setObjectName(QStringLiteral("pushButton_Send"));
    hexButton_ = new QPushButton(SDebug_HexFormat, this);
    asciiButton_ = new QPushButton(SDebug_AsciiFormat, this);
    asciiButton_->setEnabled(false);
    hexButton_->hide();
    asciiButton_->hide();
    setFormatTexts(SDebug_HexFormat);

    recvBatch_ = new QTimer(this);
    // Single-shot: keepReceived() starts it when a frame comes in, so a quiet link costs no ticks.
    recvBatch_->setSingleShot(true);
    recvBatch_->setInterval(kRecvBatchMs);
    connect(recvBatch_, &QTimer::timeout, this, [this] { flushReceived(); });

    connect(sendButton_, &QPushButton::clicked, this, &Ui_Debug::SLT_SEND_DATA);
    connect(recvClear_, &QPushButton::clicked, this, &Ui_Debug::SLT_CLEAR_RECV_DATA);
    connect(sendClear_, &QPushButton::clicked, this, &Ui_Debug::SLT_CLEAR_SEND_DATA);
    connect(sendBox_, &QPlainTextEdit::textChanged, this, &Ui_Debug::SLT_LimitTextEdit_HEX);
    connect(hexButton_, &QPushButton::clicked, this, &Ui_Debug::SLT_SELECT_HEX_FORMAT);
    connect(asciiButton_, &QPushButton::clicked, this, &Ui_Debug::SLT_SELECT_ASCII_FORMAT);

    // A third of the screen's width and half its height, centred, with the screen counted as 1920
    // x 1080 at most. On 1366 x 768 that is 455 x 384 at (455, 192); on 2560 x 1440 it is 640 x
    // 540 at (640, 270), as on a 1920 x 1080 screen.
    QSize box(1920, 1080);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        box = screen->geometry().size();
    box = QSize(qMin(box.width(), 1920), qMin(box.height(), 1080));
    const int w = box.width() / 3;
    const int h = box.height() / 2;
    resize(w, h);
    move((box.width() - w) / 2, (box.height() - h) / 2);
    // Qt holds back the resize event of a hidden window until it is shown, so the first placing is
    // done by hand.
    placeForm();
    hide();
}

void Ui_Debug::placeForm()
{
    const int boxW = qMax(100, width() - 2 * kMargin);
    // Top to bottom: margin, label, box, button, margin, label, box, button,
    // margin; 4 pixels between a label, its box and its buttons.
    constexpr int kGap = 4;
    // The fixed parts take 30 + 48 + 60 + 16 = 154 pixels and the two boxes share the rest: a
    // height of 540 gives 193 each. Below a height of 234 the boxes stay at 40 and the lowest
    // widgets run past the edge.
    const int boxH = qMax(40, (height() - 3 * kMargin - 2 * kLabelH - 2 * kButtonH - 4 * kGap) / 2);
    MyUiLayout::placeWidget(recvLabel_, nullptr, MyUiLayout::kAbsolute, kMargin, kMargin, boxW, kLabelH);
    MyUiLayout::placeWidget(recvBox_, recvLabel_, MyUiLayout::kBelow, 0, kGap, boxW, boxH);
    MyUiLayout::placeWidget(recvClear_, recvBox_, MyUiLayout::kBelow, 0, kGap, kButtonW, kButtonH);
    MyUiLayout::placeWidget(sendLabel_, recvClear_, MyUiLayout::kBelow, 0, kMargin, boxW, kLabelH);
    MyUiLayout::placeWidget(sendBox_, sendLabel_, MyUiLayout::kBelow, 0, kGap, boxW, boxH);
    MyUiLayout::placeWidget(sendClear_, sendBox_, MyUiLayout::kBelow, 0, kGap, kButtonW, kButtonH);
    MyUiLayout::placeWidget(sendButton_, sendClear_, MyUiLayout::kRightOf, kMargin, 0, kButtonW, kButtonH);
    MyUiLayout::placeWidget(hexButton_, sendButton_, MyUiLayout::kRightOf, kMargin, 0, kButtonW + 20, kButtonH);
    MyUiLayout::placeWidget(asciiButton_, hexButton_, MyUiLayout::kRightOf, kMargin, 0, kButtonW + 20, kButtonH);
}

void Ui_Debug::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeForm();
}

void Ui_Debug::setFormatTexts(const QString &format)
{
    recvLabel_->setText(SDebug_Recv + format);
    sendLabel_->setText(SDebug_Send + format);
}

QString Ui_Debug::dumpText(const QByteArray &frame)
{
    // Network-module datagrams (they begin with 0xFF) carry the module
    // login, which must never be shown.
    if (!frame.isEmpty() && quint8(frame.at(0)) == 0xFF)
        return networkModuleDumpText(frame);
    return toHexText(frame);
}

namespace {

// Three bytes are required, not two, because the callers read the code at index 2 once this
// returns true.
bool isSwitcherFrame(const QByteArray &frame)
{
    return frame.size() >= 3 && quint8(frame.at(0)) == SwitcherFrame::kStart
        && quint8(frame.at(1)) == SwitcherFrame::kStart;
}

// The bytes go through dumpText() here too, so the masking rule holds for named lines as well.
QString named(const QByteArray &frame, const QString &name)
{
    return Ui_Debug::dumpText(frame) + QStringLiteral("  [") + name + QLatin1Char(']');
}

bool isAudioFrame(const QByteArray &frame)
{
    return !frame.isEmpty() && quint8(frame.at(0)) == AudioFrame::kStart;
}

// Audio frames are named alike in both directions. A null name gets a fixed text, as it would
// otherwise leave empty brackets.
QString audioLine(const QByteArray &frame)
{
    const char *name = audioFrameName(frame);
    return named(frame, name ? QString::fromLatin1(name) : QStringLiteral("Unknown audio frame"));
}

} // namespace

// Audio frames are sorted out first, then anything that is no switcher frame is shown as a bare
// dump. A switcher frame without a command name is named by its third byte, as a received one
// would be.
QString Ui_Debug::sentLine(const QByteArray &frame)
{
    if (isAudioFrame(frame))
        return audioLine(frame);
    if (!isSwitcherFrame(frame))
        return dumpText(frame);
    const char *name = switcherFrameName(frame);
    return named(frame, name ? QString::fromLatin1(name) : replyName(quint8(frame.at(2))));
}

QString Ui_Debug::receivedLine(const QByteArray &frame)
{
    if (isAudioFrame(frame))
        return audioLine(frame);
    if (!isSwitcherFrame(frame))
        return dumpText(frame);
    return named(frame, replyName(quint8(frame.at(2))));
}

void Ui_Debug::SLT_SETUP_UI_DEBUG()
{
    show();
    raise();
    activateWindow();
}

void Ui_Debug::SLT_CLOSE_UI_DEBUG()
{
    close();
}

void Ui_Debug::SLT_Sync_Show_Recv(QByteArray frame)
{
    keepReceived(frame, false);
}

void Ui_Debug::SLT_Sync_Show_ModuleRecv(QByteArray datagram)
{
    keepReceived(datagram, true);
}

// Only the bytes and their origin are stored; the text is made in flushReceived(). When the queue
// is over its limit the oldest frame goes, so a console opened late shows the latest traffic.
void Ui_Debug::keepReceived(const QByteArray &frame, bool fromModule)
{
    recvWaiting_.push_back({frame, fromModule});
    if (recvWaiting_.size() > size_t(kBoxLines))
        recvWaiting_.pop_front(); // it would scroll off the box anyway
    // A running timer is not restarted, or a steady stream would put the flush off for ever.
    // Frames at 0, 30 and 60 ms appear together at about 100 ms.
    if (isVisible() && !recvBatch_->isActive())
        recvBatch_->start();
}

// Const, with a mutable queue, so that receivedText() can bring the box up to date before reading
// it.
void Ui_Debug::flushReceived() const
{
    if (recvWaiting_.empty())
        return;
    QStringList lines;
    for (const ReceivedFrame &f : recvWaiting_)
        lines << (f.fromModule ? networkModuleDumpText(f.bytes) : receivedLine(f.bytes));
    recvWaiting_.clear();
    // The whole batch goes in as one append, so the box is updated once and not for each frame.
    appendFrameText(recvBox_, lines.join(QStringLiteral("\r\n")));
}

// Frames that came while the window was hidden started no timer, so they are written out here.
void Ui_Debug::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    flushReceived();
}

void Ui_Debug::SLT_Sync_Show_Send(QByteArray frame)
{
    // The echo is not typed input: a masked module login ("**") must stay
    // as shown, and becomes the text the filter falls back to.
    echoing_ = true;
    appendFrameText(sendBox_, sentLine(frame));
    echoing_ = false;
    // The whole box counts as accepted, command names included. Otherwise a refused key right
    // after an echo would bring back the older text and lose the echoed line.
    lastAcceptedText_ = sendBox_->toPlainText();
    boxText_ = lastAcceptedText_;
}

QString Ui_Debug::receivedText() const
{
    flushReceived();
    return recvBox_->toPlainText();
}
QString Ui_Debug::sentText() const { return sendBox_->toPlainText(); }

void Ui_Debug::SLT_CLEAR_RECV_DATA()
{
    // The waiting frames go as well, or the next flush would bring traffic from before the
    // clearing into the empty box.
    recvWaiting_.clear();
    recvBox_->clear();
}

void Ui_Debug::SLT_CLEAR_SEND_DATA()
{
    sendBox_->clear();
    // clear() runs the filter, but an empty box leaves lastAcceptedText_ as it was. Without this
    // line the next refused key would bring the cleared text back.
    lastAcceptedText_.clear();
    boxText_.clear();
}

namespace {

// What one edit put into the box: the part of now that lies between what it
// still shares with before at the front and at the back.
QString insertedText(const QString &before, const QString &now)
{
    // From "7B" to "7B 1" the front match is 2 and the result " 1"; a pure deletion gives an empty
    // text, which the filter accepts.
    const int shorter = qMin(before.size(), now.size());
    int front = 0;
    while (front < shorter && before.at(front) == now.at(front))
        ++front;
    int back = 0;
    // The back match may not run into the front match. From "11" to "111" the front takes 2, which
    // leaves 0 for the back, and the result is "1".
    while (back < shorter - front && before.at(before.size() - 1 - back) == now.at(now.size() - 1 - back))
        ++back;
    return now.mid(front, now.size() - front - back);
}

} // namespace

void Ui_Debug::SLT_LimitTextEdit_HEX()
{
    static const QRegularExpression allowed(QStringLiteral("^[a-fA-F0-9 \\r\\n]*$"));
    // Putting the last good text back changes the box again; that change is
    // the filter's own and is not judged.
    if (echoing_ || filtering_)
        return;
    const QString text = sendBox_->toPlainText();
    const QString typed = insertedText(boxText_, text);
    // Stored before the early return for an empty box, so that the next edit is compared with what
    // the box really held.
    boxText_ = text;
    if (text.isEmpty())
        return;
    // Only what the operator typed is judged: the echoed lines before it
    // carry their command names, which are no hex.
    if (allowed.match(typed).hasMatch()) {
        lastAcceptedText_ = text;
        return;
    }
    // Anything else typed is taken back: the box shows the last good text.
    filtering_ = true;
    sendBox_->moveCursor(QTextCursor::End);
    // With "7B" accepted, a typed "G" is the inserted part, fails the pattern, and the box goes
    // back to "7B". This call emits textChanged again, which filtering_ keeps out.
    sendBox_->setPlainText(lastAcceptedText_);
    sendBox_->moveCursor(QTextCursor::End);
    sendBox_->moveCursor(QTextCursor::StartOfLine);
    filtering_ = false;
    // The nested call returned before it could update boxText_, so it is brought in line with the
    // restored text here.
    boxText_ = sendBox_->toPlainText();
}

void Ui_Debug::SLT_SEND_DATA()
{
    // The whole box is converted, not just the last line, so echoed lines still standing in it are
    // part of the input.
    const QByteArray bytes = hexTextToBytes(sendBox_->toPlainText());
    if (bytes.isEmpty()) {
        showMessage(SMSG_DataFormatError_Fail, this);
        return;
    }
    if (bytes.size() >= kMaxRawBytes) {
        sendBox_->clear();
        showMessage(SMSG_DataOverflow_Fail, this);
        return;
    }
    if (!SwitcherLink::queueRawFrame(bytes))
        return; // unlinked: dropped without a word
}

// The button of the chosen format is greyed and the other one opened, so the two work as one
// switch.
void Ui_Debug::SLT_SELECT_HEX_FORMAT()
{
    setFormatTexts(SDebug_HexFormat);
    hexButton_->setEnabled(false);
    asciiButton_->setEnabled(true);
}

void Ui_Debug::SLT_SELECT_ASCII_FORMAT()
{
    // Only the labels change; what is shown and sent stays hexadecimal.
    setFormatTexts(SDebug_AsciiFormat);
    asciiButton_->setEnabled(false);
    hexButton_->setEnabled(true);
}
