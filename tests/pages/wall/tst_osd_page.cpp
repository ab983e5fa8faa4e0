// The OSD page against the simulated switcher: each port's text and
// attributes read and written on both sides, the all-ports write with its
// descriptor, a list opened and closed without a pick, text GBK cannot hold,
// the limits of every field, the jump to an output's label source, and device
// values that name no list entry.
//
// The page is driven in-process; every frame it queues is taken off the
// active link's queue and handed to the simulator, and the simulator's
// answers go through the program's reply decoder, which calls the page as in
// the main window. The expected frames are written out here from the byte
// tables, not made by the program's builders.

#include "tests/support/ActingLink.h"
#include "link/state/write/DeviceRecord.h"
#include "SimFrames.h"
#include "SimSwitcher.h"

#include "tests/support/ByteTableFrames.h"
#include "tests/support/MessageBoxDriver.h"
#include "tests/support/SimDelivery.h"
#include "tests/support/Utf8TestMain.h"

#include "core/UiTexts.h"
#include "core/ui/UiLayout.h"
#include "link/decode/ReplyDecoder.h"
#include "link/transport/SwitcherSend.h"
#include "link/state/DeviceState.h"
#include "link/transport/CommandQueue.h"
#include "tests/support/QueuedCommand.h"
#include "pages/wall/Ui_OSD.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

using namespace sim;

namespace {

using bytetable::bytes;
using bytetable::frame;

QByteArray hex(const char *h) { return QByteArray::fromHex(h); }
QString u(const char *utf8) { return QString::fromUtf8(utf8); }

// 0x88 carries its length in two bytes, high first.
QByteArray textFrame(const QByteArray &payload)
{
    QByteArray f("\x7B\x7B\x88", 3);
    f.append(char(payload.size() >> 8)).append(char(payload.size() & 0xFF));
    f.append(payload);
    quint32 sum = 0x7D + 0x7D;
    for (char c : f)
        sum += quint8(c);
    f.append(char(sum & 0xFF)).append("\x7D\x7D", 2);
    return f;
}
QByteArray readText(quint32 port, bool output) { return textFrame(bytes({port, output ? 0x81u : 0x80u})); }
QByteArray writeText(quint32 port, bool output, const QByteArray &text)
{
    return textFrame(bytes({port, output ? 1u : 0u}) + text);
}
QByteArray readAttributes(quint32 port, bool output)
{
    return frame(0x89, bytes({port, output ? 0x81u : 0x80u, 0xFF}) + QByteArray(13, '\0'));
}
QByteArray writeAttributes(quint32 port, bool output, const QByteArray &block)
{
    return frame(0x89, bytes({port, output ? 1u : 0u, 0xFF}) + block);
}

ReplyPages osdOnly(Ui_OSD *page)
{
    ReplyPages p;
    p.osd = page;
    return p;
}

// The page, its switcher and the decoder between them.
struct Rig
{
    SimSwitcher sim;
    Ui_OSD page;
    ReplyDecoder decoder{osdOnly(&page)};

    Rig()
    {
        page.resize(1300, 620);
        page.show();
    }
    template <class T> T *child(const char *name) { return page.findChild<T *>(QLatin1String(name)); }
    MyComboBox *portBox() { return child<MyComboBox>("portBox"); }
    QComboBox *box(const char *name) { return child<QComboBox>(name); }
    QLineEdit *edit(const char *name) { return child<QLineEdit>(name); }
    QPushButton *button(const char *name) { return child<QPushButton>(name); }
    QGroupBox *group(const char *name) { return child<QGroupBox>(name); }
    QPlainTextEdit *text() { return child<QPlainTextEdit>("textEdit"); }

    QList<QByteArray> deliver() { return simtest::deliverQueued(sim, decoder); }
    // A fresh link: identification, the outputs' information (which says
    // which can show OSD) and the route table.
    void sync(const SimDeviceModel &model)
    {
        sim.setModel(model);
        record::resetDeviceState();
        cmdIdentifyDevice();
        deliver();
        for (int o = 0; o < model.outputs; ++o)
            cmdReadOutputInfo(quint32(o));
        cmdReadRouteTable();
        deliver();
    }
    // The operator opens the list (which refills it) and picks an entry.
    QList<QByteArray> pick(int entry)
    {
        portBox()->showPopup();
        portBox()->hidePopup();
        portBox()->setCurrentIndex(entry);
        emit portBox()->activated(entry);
        return deliver();
    }
    // The list opened and closed again without a pick.
    void openAndDismiss()
    {
        portBox()->showPopup();
        portBox()->hidePopup();
    }
    void choose(const char *name, int index)
    {
        box(name)->setCurrentIndex(index);
        emit box(name)->activated(index);
    }
};

// A switcher of 8 inputs and 8 outputs; outputs 0..5 can show OSD.
SimDeviceModel osdDevice()
{
    SimDeviceModel m = SimDeviceModel::make(8, 8);
    for (int o = 0; o < 6; ++o)
        m.outputPorts[o].flags = 0x01;
    return m;
}

// A different text and attribute block for every port of both sides.
void seedPorts(SimDeviceModel &m, QTextCodec *gbk)
{
    for (int p = 0; p < 8; ++p) {
        m.osdOutputs[p].text = gbk->fromUnicode(u("输出") + QString::number(p) + u(" label"));
        m.osdInputs[p].text = gbk->fromUnicode(u("输入") + QString::number(p));
        m.osdOutputs[p].attributes =
            bytes({quint32(p % 3), quint32(p), quint32(p + 1), quint32(9 - p), quint32(p % 3), quint32(p % 4),
                   quint32(p % 2), quint32((p + 1) % 3), quint32((p + 2) % 3), 0, quint32(p * 10), 0x01,
                   quint32(p)});
        m.osdInputs[p].attributes = bytes({0, quint32(15 - p), quint32(p), quint32(p), 2, 1, 0, 1, 2, 0, 0, 0, 0});
    }
}

// The OSD device with every port seeded.
SimDeviceModel seededDevice()
{
    SimDeviceModel m = osdDevice();
    seedPorts(m, QTextCodec::codecForName("GBK"));
    return m;
}

// Rows of (entry in the port list, side, port).
struct PortRow
{
    const char *name;
    int entry;
    bool output;
    int port;
};
void portRows(std::initializer_list<PortRow> rows)
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<bool>("output");
    QTest::addColumn<int>("port");
    for (const PortRow &r : rows)
        QTest::newRow(r.name) << r.entry << r.output << r.port;
}

} // namespace

class tst_OsdPage : public QObject
{
    Q_OBJECT
    linktest::ActingLink acting{LinkState::None};
private slots:
    void init();
    void cleanup();

    void pageStartsWithNothingPicked();
    void everyPortReadsItsOwnValues_data();
    void everyPortReadsItsOwnValues();
    void textAndAttributesWrittenPerPort_data();
    void textAndAttributesWrittenPerPort();
    void allPortsAttributeWrite();
    void dismissedListKeepsThePort();
    void textGbkCannotHoldIsRefused();
    void textLimits_data();
    void textLimits();
    void transparencyEdit_data();
    void transparencyEdit();
    void positionLimits_data();
    void positionLimits();
    void statusAndJumpToLabel();
    void jumpWithoutALabelSource();
    void portsThatCannotShowOsd();
    void deviceValuesOutsideTheLists();
    void repliesForAnotherPortLeaveTheForm();
    void languageSwitchKeepsThePick_data();
    void languageSwitchKeepsThePick();

private:
    MessageBoxDriver *boxes = nullptr;
};

void tst_OsdPage::init()
{
    tcpClientQueues.close();
    serialPortQueues.close();
    tcpClientQueues.open();
    acting.become(LinkState::Tcp);
    record::resetDeviceState();
    record::linkWentDown();
    boxes = new MessageBoxDriver(this);
}

void tst_OsdPage::cleanup()
{
    QCOMPARE(boxes->unexpectedCount(), 0);
    delete boxes;
    boxes = nullptr;
    simtest::takeQueuedFrames();
    acting.become(LinkState::None);
    tcpClientQueues.close();
    record::resetDeviceState();
    record::linkWentDown();
}

void tst_OsdPage::pageStartsWithNothingPicked()
{
    Rig rig;
    rig.sync(osdDevice());
    QVERIFY(!rig.page.portPicked());
    QVERIFY(!rig.group("contentGroup")->isVisible());
    QVERIFY(!rig.group("attributeGroup")->isVisible());
    QVERIFY(!rig.box("statusBox")->isVisible());
    QVERIFY(!rig.button("jumpButton")->isVisible());
    // Opening the list fills it, outputs first, and picks nothing.
    rig.openAndDismiss();
    QCOMPARE(rig.portBox()->count(), 16);
    QCOMPARE(rig.portBox()->itemText(0), S_OutputName[0]);
    QCOMPARE(rig.portBox()->itemText(8), S_InputName[0]);
    QCOMPARE(rig.portBox()->currentIndex(), -1);
    QVERIFY(!rig.page.portPicked());
    QCOMPARE(simtest::takeQueuedFrames(), QList<QByteArray>());
}

void tst_OsdPage::everyPortReadsItsOwnValues_data()
{
    portRows({{"output 1", 0, true, 0},
              {"output 3", 2, true, 2},
              {"output 6", 5, true, 5},
              {"input 1", 8, false, 0},
              {"input 5", 12, false, 4},
              {"input 8", 15, false, 7}});
}

void tst_OsdPage::everyPortReadsItsOwnValues()
{
    QFETCH(int, entry);
    QFETCH(bool, output);
    QFETCH(int, port);
    Rig rig;
    SimDeviceModel m = seededDevice();
    rig.sync(m);

    const QList<QByteArray> sent = rig.pick(entry);
    QCOMPARE(sent, (QList<QByteArray>{readText(quint32(port), output), readAttributes(quint32(port), output)}));
    QCOMPARE(rig.page.currentSide(), quint8(output ? 1 : 0));
    QCOMPARE(rig.page.currentPort(), quint32(port));
    QVERIFY(rig.group("contentGroup")->isVisible());
    QVERIFY(rig.group("attributeGroup")->isVisible());
    QCOMPARE(rig.box("statusBox")->isVisible(), output);
    QCOMPARE(rig.button("allPortsWrite")->text(),
             output ? SpushButton_AllPort_AttributeWrite_OUT : SpushButton_AllPort_AttributeWrite_IN);

    // The form shows this port's record and nothing of another.
    const QString expectedText = output ? u("输出") + QString::number(port) + u(" label")
                                        : u("输入") + QString::number(port);
    QCOMPARE(rig.text()->toPlainText(), expectedText);
    const QByteArray a = (output ? m.osdOutputs : m.osdInputs)[port].attributes;
    auto at = [&](int i) { return int(quint8(a.at(i))); };
    if (output)
        QCOMPARE(rig.box("statusBox")->currentIndex(), at(0));
    QCOMPARE(rig.child<QSlider>("transparencySlider")->value(), at(1));
    QCOMPARE(rig.edit("transparencyEdit")->text(), QString::number(at(1)));
    QCOMPARE(rig.box("textColourBox")->currentIndex(), at(2));
    QCOMPARE(rig.box("backgroundColourBox")->currentIndex(), at(3));
    QCOMPARE(rig.box("fontBox")->currentIndex(), at(4));
    QCOMPARE(rig.box("fontSizeBox")->currentIndex(), at(5));
    QCOMPARE(rig.box("positionBox")->currentIndex(), at(6));
    QCOMPARE(rig.box("horizontalBox")->currentIndex(), at(7));
    QCOMPARE(rig.box("verticalBox")->currentIndex(), at(8));
    QCOMPARE(rig.edit("xEdit")->text(), QString::number(at(9) << 8 | at(10)));
    QCOMPARE(rig.edit("yEdit")->text(), QString::number(at(11) << 8 | at(12)));
    // Relative shows the alignment rows, absolute the X and Y rows.
    const bool absolute = at(6) != 0;
    QCOMPARE(rig.box("horizontalBox")->isVisible(), !absolute);
    QCOMPARE(rig.edit("xEdit")->isVisible(), absolute);
    // The jump is offered on an output whose status is Label.
    QCOMPARE(rig.button("jumpButton")->isVisible(), output && at(0) == 1);

    // Read again: the box empties, then the reply fills it.
    rig.text()->setPlainText(QStringLiteral("typed"));
    rig.button("textRead")->click();
    QCOMPARE(rig.deliver(), QList<QByteArray>{readText(quint32(port), output)});
    QCOMPARE(rig.text()->toPlainText(), expectedText);
    rig.button("attributeRead")->click();
    QCOMPARE(rig.deliver(), QList<QByteArray>{readAttributes(quint32(port), output)});
}

void tst_OsdPage::textAndAttributesWrittenPerPort_data()
{
    portRows({{"output 2", 1, true, 1}, {"output 6", 5, true, 5}, {"input 3", 10, false, 2}, {"input 8", 15, false, 7}});
}

void tst_OsdPage::textAndAttributesWrittenPerPort()
{
    QFETCH(int, entry);
    QFETCH(bool, output);
    QFETCH(int, port);
    Rig rig;
    SimDeviceModel m = seededDevice();
    rig.sync(m);
    rig.pick(entry);

    // Text: typed, written in GBK, kept by this port alone.
    rig.text()->setPlainText(u("欢迎 Welcome"));
    rig.button("textWrite")->click();
    const QByteArray gbk = hex("bbb6d3ad2057656c636f6d65");
    QCOMPARE(rig.deliver(), QList<QByteArray>{writeText(quint32(port), output, gbk)});
    const SimDeviceModel after = rig.sim.model();
    QCOMPARE((output ? after.osdOutputs : after.osdInputs)[port].text, gbk);
    for (int p = 0; p < 8; ++p) {
        if (p != port)
            QCOMPARE((output ? after.osdOutputs : after.osdInputs)[p].text,
                     (output ? m.osdOutputs : m.osdInputs)[p].text);
        QCOMPARE((output ? after.osdInputs : after.osdOutputs)[p].text,
                 (output ? m.osdInputs : m.osdOutputs)[p].text);
    }
    // The echo stored the text in the port's record.
    const OsdPortState &s = record::osdPort(output, quint32(port));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(s.text), s.textLengthHigh << 8 | s.textLengthLow), gbk);

    // Attributes: every field set by hand, absolute position.
    if (output)
        rig.box("statusBox")->setCurrentIndex(2);
    rig.edit("transparencyEdit")->setText(QStringLiteral("7"));
    rig.box("textColourBox")->setCurrentIndex(8);
    rig.box("backgroundColourBox")->setCurrentIndex(9);
    rig.box("fontBox")->setCurrentIndex(2);
    rig.box("fontSizeBox")->setCurrentIndex(3);
    rig.choose("positionBox", 1);
    QVERIFY(rig.edit("xEdit")->isVisible());
    rig.box("horizontalBox")->setCurrentIndex(1);
    rig.box("verticalBox")->setCurrentIndex(2);
    rig.edit("xEdit")->setText(QStringLiteral("300"));
    rig.edit("yEdit")->setText(QStringLiteral("2160"));
    rig.button("attributeWrite")->click();
    // An input's block carries status 0, whatever the hidden status list shows.
    const QByteArray block = bytes({output ? 2u : 0u, 7, 8, 9, 2, 3, 1, 1, 2, 0x01, 0x2C, 0x08, 0x70});
    QCOMPARE(rig.deliver(), QList<QByteArray>{writeAttributes(quint32(port), output, block)});
    QCOMPARE((output ? rig.sim.model().osdOutputs : rig.sim.model().osdInputs)[port].attributes, block);
    // The echo fills the record, and the form shows it unchanged.
    QCOMPARE(int(s.transparency), 7);
    QCOMPARE(int(s.x), 300);
    QCOMPARE(int(s.y), 2160);
    QCOMPARE(rig.edit("xEdit")->text(), QStringLiteral("300"));

    // The next port still reads its own values back.
    const int other = entry + 1 < (output ? 6 : 16) ? entry + 1 : entry - 1;
    rig.pick(other);
    const quint32 otherPort = quint32(output ? other : other - 8);
    QCOMPARE(rig.page.currentPort(), otherPort);
    QCOMPARE(rig.edit("transparencyEdit")->text(),
             QString::number(quint8((output ? m.osdOutputs : m.osdInputs)[int(otherPort)].attributes.at(1))));
}

void tst_OsdPage::allPortsAttributeWrite()
{
    Rig rig;
    rig.sync(osdDevice());
    rig.pick(3); // output 4
    rig.edit("transparencyEdit")->setText(QStringLiteral("4"));
    rig.box("textColourBox")->setCurrentIndex(1);
    const QByteArray block = bytes({0, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});

    // NO: nothing goes out, the pick stays.
    boxes->queueAnswer(MessageBoxDriver::No);
    rig.button("allPortsWrite")->click();
    QCOMPARE(boxes->boxes().size(), 1);
    QCOMPARE(boxes->boxes().at(0).text, SMSG_AllPort_OSDAttributeSameMessage);
    QCOMPARE(simtest::takeQueuedFrames(), QList<QByteArray>());

    // YES: one frame for port 255 that waits for no reply, reports nothing
    // and keeps 1000 ms before the next command.
    boxes->queueAnswer(MessageBoxDriver::Yes);
    rig.button("allPortsWrite")->click();
    QueueNode node;
    QVERIFY(takeQueuedSwitcherCommand(node));
    QCOMPARE(node.data, writeAttributes(0xFF, true, block));
    QCOMPARE(int(node.descriptor.waitReply), 0);
    QCOMPARE(node.descriptor.gapMs, 1000u);
    QCOMPARE(node.descriptor.replyTimeoutMs, 0u);
    QCOMPARE(int(node.descriptor.reportTimeout), 0);
    QVERIFY(!takeQueuedSwitcherCommand(node));
    QCOMPARE(rig.page.currentPort(), 3u);
    QCOMPARE(rig.page.currentSide(), quint8(1));

    // A write to one port waits for its echo instead.
    rig.button("attributeWrite")->click();
    QVERIFY(takeQueuedSwitcherCommand(node));
    QCOMPARE(node.data, writeAttributes(3, true, block));
    QCOMPARE(int(node.descriptor.waitReply), 1);
    QCOMPARE(node.descriptor.replyTimeoutMs, 2000u);
    QCOMPARE(node.descriptor.gapMs, 0u);
    QCOMPARE(int(node.descriptor.reportTimeout), 1);

    // The simulator gives every input the block when the page says so.
    rig.pick(9); // input 2, whose record the form now shows
    rig.edit("transparencyEdit")->setText(QStringLiteral("4"));
    rig.box("textColourBox")->setCurrentIndex(1);
    boxes->queueAnswer(MessageBoxDriver::Yes);
    rig.button("allPortsWrite")->click();
    QCOMPARE(rig.deliver(), QList<QByteArray>{writeAttributes(0xFF, false, block)});
    for (int p = 0; p < 8; ++p)
        QCOMPARE(rig.sim.model().osdInputs[p].attributes, block);
    QCOMPARE(rig.sim.model().osdOutputs[0].attributes, QByteArray(13, '\0'));
    QCOMPARE(rig.page.currentPort(), 1u);
    QCOMPARE(rig.page.currentSide(), quint8(0));
}

void tst_OsdPage::dismissedListKeepsThePort()
{
    Rig rig;
    rig.sync(osdDevice());
    rig.pick(4); // output 5
    QCOMPARE(rig.portBox()->currentText(), S_OutputName[4]);

    // Opened and closed without a pick: same entry shown, same port worked on.
    rig.openAndDismiss();
    QCOMPARE(rig.portBox()->currentIndex(), 4);
    QCOMPARE(rig.page.currentPort(), 4u);
    QCOMPARE(rig.page.currentSide(), quint8(1));
    QCOMPARE(simtest::takeQueuedFrames(), QList<QByteArray>());
    rig.text()->setPlainText(QStringLiteral("A"));
    rig.button("textWrite")->click();
    QCOMPARE(simtest::takeQueuedFrames(), QList<QByteArray>{writeText(4, true, "A")});

    // The same for an input.
    rig.pick(13); // input 6
    rig.openAndDismiss();
    QCOMPARE(rig.portBox()->currentIndex(), 13);
    rig.button("attributeRead")->click();
    QCOMPARE(simtest::takeQueuedFrames(), QList<QByteArray>{readAttributes(5, false)});

    // A pick changes the port; the selection signal alone never does.
    QSignalSpy opened(rig.portBox(), &MyComboBox::SGL_Auto_UpdateComboBox);
    rig.openAndDismiss();
    QCOMPARE(opened.count(), 1);
    QCOMPARE(rig.page.currentPort(), 5u);
    QCOMPARE(rig.page.currentSide(), quint8(0));
}

void tst_OsdPage::textGbkCannotHoldIsRefused()
{
    Rig rig;
    rig.sync(osdDevice());
    rig.pick(0);
    rig.text()->setPlainText(u("Hello 😀 한 😀"));
    boxes->queueAnswer(MessageBoxDriver::Ok);
    rig.button("textWrite")->click();
    QCOMPARE(boxes->boxes().size(), 1);
    QCOMPARE(boxes->boxes().at(0).text, S_FormatError + u(": 😀한"));
    QCOMPARE(simtest::takeQueuedFrames(), QList<QByteArray>());
    // The text stays for the operator to mend.
    QCOMPARE(rig.text()->toPlainText(), u("Hello 😀 한 😀"));
}

void tst_OsdPage::textLimits_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // empty: sent
    QTest::newRow("output 800 bytes") << 0 << QString(800, 'x') << QString();
    QTest::newRow("output 801 bytes") << 0 << QString(801, 'x') << u(": 801 != <0~800> ");
    QTest::newRow("output 401 chinese") << 0 << u("中").repeated(401) << u(": 802 != <0~800> ");
    QTest::newRow("input 100 bytes") << 8 << QString(100, 'x') << QString();
    QTest::newRow("input 50 chinese") << 8 << u("中").repeated(50) << QString();
    QTest::newRow("input 101 bytes") << 8 << QString(101, 'x') << u(": 101 != <0~100> ");
    QTest::newRow("empty") << 8 << QString() << QString();
}

void tst_OsdPage::textLimits()
{
    QFETCH(int, entry);
    QFETCH(QString, text);
    QFETCH(QString, message);
    Rig rig;
    rig.sync(osdDevice());
    rig.pick(entry);
    const bool output = entry < 8;
    const quint32 port = quint32(output ? entry : entry - 8);
    rig.text()->setPlainText(text);
    if (!message.isEmpty())
        boxes->queueAnswer(MessageBoxDriver::Ok);
    rig.button("textWrite")->click();
    const QList<QByteArray> sent = simtest::takeQueuedFrames();
    if (message.isEmpty()) {
        QCOMPARE(sent, QList<QByteArray>{writeText(port, output, QTextCodec::codecForName("GBK")->fromUnicode(text))});
        QCOMPARE(boxes->boxes().size(), 0);
    } else {
        QCOMPARE(sent, QList<QByteArray>());
        QCOMPARE(boxes->boxes().size(), 1);
        QCOMPARE(boxes->boxes().at(0).text, SMSG_TextContentIsOverflow + message);
    }
}

void tst_OsdPage::transparencyEdit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("0") << "0" << true;
    QTest::newRow("15") << "15" << true;
    QTest::newRow("16") << "16" << false;
    QTest::newRow("-1") << "-1" << false;
}

void tst_OsdPage::transparencyEdit()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    Rig rig;
    rig.sync(osdDevice());
    rig.pick(1);
    auto *slider = rig.child<QSlider>("transparencySlider");
    auto *edit = rig.edit("transparencyEdit");
    slider->setValue(5);
    QCOMPARE(edit->text(), QStringLiteral("5"));

    // Return in the edit moves the slider, or refuses.
    edit->setText(typed);
    if (!accepted)
        boxes->queueAnswer(MessageBoxDriver::Ok);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(slider->value(), accepted ? typed.toInt() : 5);
    const QString refusal = SMSG_DataOutOfRange + QStringLiteral(": <0~15> ");
    QCOMPARE(boxes->boxes().size(), accepted ? 0 : 1);
    if (!accepted)
        QCOMPARE(boxes->boxes().at(0).text, refusal);

    // Write checks the same range.
    edit->setText(typed);
    if (!accepted)
        boxes->queueAnswer(MessageBoxDriver::Ok);
    rig.button("attributeWrite")->click();
    const QList<QByteArray> sent = simtest::takeQueuedFrames();
    QCOMPARE(sent.size(), accepted ? 1 : 0);
    if (accepted)
        QCOMPARE(quint8(sent.at(0).at(8)), quint8(typed.toInt()));
    else
        QCOMPARE(boxes->boxes().at(1).text, refusal);
}

void tst_OsdPage::positionLimits_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<QByteArray>("xy"); // empty: refused
    QTest::newRow("absolute at the limits") << 1 << "4096" << "2160" << hex("10000870");
    QTest::newRow("absolute x 4097") << 1 << "4097" << "0" << QByteArray();
    QTest::newRow("absolute y 2161") << 1 << "0" << "2161" << QByteArray();
    QTest::newRow("relative 9999 unchecked") << 0 << "9999" << "" << hex("270f0000");
    QTest::newRow("absolute empty is 0") << 1 << "" << "" << hex("00000000");
}

void tst_OsdPage::positionLimits()
{
    QFETCH(int, mode);
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(QByteArray, xy);
    Rig rig;
    rig.sync(osdDevice());
    rig.pick(2);
    rig.choose("positionBox", mode);
    // The edits take digits only, four at most.
    rig.edit("xEdit")->clear();
    QTest::keyClicks(rig.edit("xEdit"), QStringLiteral("-a12345"));
    QCOMPARE(rig.edit("xEdit")->text(), QStringLiteral("1234"));
    rig.edit("xEdit")->setText(x);
    rig.edit("yEdit")->setText(y);
    if (xy.isEmpty())
        boxes->queueAnswer(MessageBoxDriver::Ok);
    rig.button("attributeWrite")->click();
    const QList<QByteArray> sent = simtest::takeQueuedFrames();
    if (xy.isEmpty()) {
        QCOMPARE(sent, QList<QByteArray>());
        QCOMPARE(boxes->boxes().at(0).text, SMSG_DataOutOfRange + QStringLiteral(": X<0~4096>,Y<0~2160> "));
        return;
    }
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).mid(7 + 9, 4).toHex(), xy.toHex());
    QCOMPARE(quint8(sent.at(0).at(7 + 6)), quint8(mode));
}

void tst_OsdPage::statusAndJumpToLabel()
{
    Rig rig;
    SimDeviceModel m = seededDevice();
    m.routes[1] = 3; // output 2 shows input 4
    m.osdOutputs[1].attributes[0] = 0;
    rig.sync(m);
    rig.pick(1);
    QVERIFY(!rig.button("jumpButton")->isVisible());

    // Status Label: sent alone, and its echo offers the jump.
    rig.choose("statusBox", 1);
    QCOMPARE(rig.deliver(), QList<QByteArray>{frame(0x89, bytes({1, 1, 0, 1}))});
    QCOMPARE(int(rig.sim.model().osdOutputs[1].attributes.at(0)), 1);
    QVERIFY(rig.button("jumpButton")->isVisible());

    // The jump picks input 4 and reads its label.
    rig.button("jumpButton")->click();
    QCOMPARE(rig.deliver(), (QList<QByteArray>{readText(3, false), readAttributes(3, false)}));
    QCOMPARE(rig.portBox()->currentIndex(), 8 + 3);
    QCOMPARE(rig.portBox()->currentText(), S_InputName[3]);
    QCOMPARE(rig.page.currentSide(), quint8(0));
    QCOMPARE(rig.page.currentPort(), 3u);
    QCOMPARE(rig.text()->toPlainText(), u("输入3"));
    QVERIFY(!rig.button("jumpButton")->isVisible());
    QVERIFY(!rig.box("statusBox")->isVisible());

    // Subtitle: no jump.
    rig.pick(1);
    rig.choose("statusBox", 2);
    rig.deliver();
    QVERIFY(!rig.button("jumpButton")->isVisible());
}

void tst_OsdPage::jumpWithoutALabelSource()
{
    Rig rig;
    SimDeviceModel m = osdDevice();
    m.routes[0] = 20; // an input the list does not hold (the expand input, say)
    m.osdOutputs[0].attributes[0] = 1;
    rig.sync(m);
    rig.pick(0);
    QVERIFY(rig.button("jumpButton")->isVisible());
    boxes->queueAnswer(MessageBoxDriver::Ok);
    rig.button("jumpButton")->click();
    QCOMPARE(boxes->boxes().size(), 1);
    QCOMPARE(boxes->boxes().at(0).text, SMSG_LabelSourceIsInvaild);
    QCOMPARE(simtest::takeQueuedFrames(), QList<QByteArray>());
    QCOMPARE(rig.page.currentPort(), 0u);
    QCOMPARE(rig.page.currentSide(), quint8(1));
}

void tst_OsdPage::portsThatCannotShowOsd()
{
    Rig rig;
    rig.sync(osdDevice());
    // Output 7 cannot show OSD: both groups hidden, nothing read.
    QCOMPARE(rig.pick(6), QList<QByteArray>());
    QVERIFY(!rig.group("contentGroup")->isVisible());
    QVERIFY(!rig.group("attributeGroup")->isVisible());
    QVERIFY(!rig.box("statusBox")->isVisible());
    QVERIFY(rig.page.portPicked());

    // No output can show OSD: inputs are not offered either.
    SimDeviceModel none = SimDeviceModel::make(8, 8);
    rig.sync(none);
    rig.page.resetPage();
    QCOMPARE(rig.pick(9), QList<QByteArray>());
    QVERIFY(!rig.group("contentGroup")->isVisible());
    QVERIFY(!rig.group("attributeGroup")->isVisible());
}

void tst_OsdPage::deviceValuesOutsideTheLists()
{
    Rig rig;
    SimDeviceModel m = seededDevice();
    // Output 1 holds values the page knows; output 2 values past every list.
    m.osdOutputs[1].attributes = hex("07 1f 0c 0d 05 09 04 03 08 ffff ffff");
    rig.sync(m);
    rig.pick(0);
    const int colour = rig.box("textColourBox")->currentIndex();
    const int font = rig.box("fontBox")->currentIndex();
    rig.pick(1);
    // Nothing out of range is used: each list keeps its entry, the slider its value.
    QCOMPARE(rig.box("statusBox")->currentIndex(), int(quint8(m.osdOutputs[0].attributes.at(0))));
    QCOMPARE(rig.box("textColourBox")->currentIndex(), colour);
    QCOMPARE(rig.box("fontBox")->currentIndex(), font);
    QCOMPARE(rig.child<QSlider>("transparencySlider")->value(), int(quint8(m.osdOutputs[0].attributes.at(1))));
    QVERIFY(rig.box("horizontalBox")->currentIndex() < 3);
    // Any position mode but 0 is absolute; X and Y beyond the edits' four
    // digits are not shown cut short: the edits keep what they held.
    QCOMPARE(rig.box("positionBox")->currentIndex(), 1);
    QVERIFY(rig.edit("xEdit")->isVisible());
    QCOMPARE(rig.edit("xEdit")->text(), QStringLiteral("0"));
    QCOMPARE(rig.edit("yEdit")->text(), QStringLiteral("256"));
    QVERIFY(!rig.button("jumpButton")->isVisible());
}

void tst_OsdPage::repliesForAnotherPortLeaveTheForm()
{
    Rig rig;
    SimDeviceModel m = seededDevice();
    rig.sync(m);
    rig.pick(2);
    const QString shown = rig.text()->toPlainText();
    const QString colour = rig.box("textColourBox")->currentText();
    // Input 3 and output 4 answer: their records change, the form does not.
    cmdReadOsdText(2, 0);
    cmdReadOsdAttributes(3, 1);
    rig.deliver();
    QCOMPARE(rig.text()->toPlainText(), shown);
    QCOMPARE(rig.box("textColourBox")->currentText(), colour);
    QCOMPARE(int(record::osdPort(true, 3).textColor), 4);
    const OsdPortState &in = record::osdPort(false, 2);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(in.text), in.textLengthLow),
             QTextCodec::codecForName("GBK")->fromUnicode(u("输入2")));
}

// A language switch relabels the page and keeps the picked port with what
// the device reported for it, without asking again; the identification that
// follows keeps a port the device still has and drops one it lost.
void tst_OsdPage::languageSwitchKeepsThePick_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<bool>("output");
    QTest::addColumn<int>("port");
    QTest::newRow("output 4") << 3 << true << 3;
    QTest::newRow("input 3") << 10 << false << 2;
}

void tst_OsdPage::languageSwitchKeepsThePick()
{
    QFETCH(int, entry);
    QFETCH(bool, output);
    QFETCH(int, port);
    Rig rig;
    const SimDeviceModel m = seededDevice();
    rig.sync(m);
    rig.pick(entry);
    QVERIFY(rig.page.portPicked());
    const QString text = rig.text()->toPlainText();
    QVERIFY(!text.isEmpty());
    const int colour = rig.box("textColourBox")->currentIndex();
    const int font = rig.box("fontBox")->currentIndex();
    const QString transparency = rig.edit("transparencyEdit")->text();

    rig.page.applyLanguageTexts(false, true);
    QVERIFY(rig.deliver().isEmpty());
    QVERIFY(rig.page.portPicked());
    QCOMPARE(rig.page.currentPort(), quint32(port));
    QCOMPARE(rig.portBox()->count(), 16);
    QCOMPARE(rig.portBox()->currentIndex(), entry);
    QVERIFY(rig.group("contentGroup")->isVisible());
    QVERIFY(rig.group("attributeGroup")->isVisible());
    QCOMPARE(rig.button("allPortsWrite")->text(),
             output ? SpushButton_AllPort_AttributeWrite_OUT : SpushButton_AllPort_AttributeWrite_IN);
    QCOMPARE(rig.text()->toPlainText(), text);
    QCOMPARE(rig.box("textColourBox")->count(), 10);
    QCOMPARE(rig.box("textColourBox")->currentIndex(), colour);
    QCOMPARE(rig.box("fontBox")->currentIndex(), font);
    QCOMPARE(rig.edit("transparencyEdit")->text(), transparency);
    QCOMPARE(rig.box("fontSizeBox")->itemText(3), QStringLiteral("256x256"));

    // The identification after the switch keeps the same port and values.
    rig.sync(m);
    QVERIFY(rig.page.portPicked());
    QCOMPARE(rig.portBox()->currentIndex(), entry);
    QCOMPARE(rig.text()->toPlainText(), text);
    QVERIFY(rig.group("contentGroup")->isVisible());
    // A device without that port: the pick goes.
    rig.sync(SimDeviceModel::make(2, 2));
    QVERIFY(!rig.page.portPicked());
    QCOMPARE(rig.portBox()->count(), 0);
    QVERIFY(!rig.group("contentGroup")->isVisible());
}

MC_UTF8_TEST_MAIN(tst_OsdPage)
#include "tst_osd_page.moc"
