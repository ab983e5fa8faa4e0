// The Audio Processor page against the simulated switcher with an audio
// card: the synchronisation's reads, crosspoints, volumes, mutes, phantom
// power, sensitivity, presets, the IN7 source and renaming. Every frame the
// page queues goes to the simulator; its answers go through the program's
// reply decoder, which stores them and calls the page, as in the main window.
// The page changes the card record at once and its widgets only when the
// card answers.

#include "tests/support/ActingLink.h"
#include "link/state/write/DeviceRecord.h"
#include "SimFrames.h"
#include "SimSwitcher.h"

#include "tests/support/MessageBoxDriver.h"
#include "tests/support/RecordingReplyTargets.h"
#include "tests/support/SimDelivery.h"

#include "core/UiTexts.h"
#include "link/decode/ReplyDecoder.h"
#include "link/protocol/AudioProcessor.h"
#include "link/transport/SwitcherSend.h"
#include "link/state/DeviceState.h"
#include "link/transport/CommandQueue.h"
#include "link/transport/QueuedCommand.h"
#include "pages/peripheral/Ui_AudioProcessor.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

using namespace sim;

namespace {

// fromHex skips characters that are not hex digits, so a mistyped digit makes an expected frame
// shorter instead of raising an error.
QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

// The main window's forwarding of the audio calls, recording the rest.
class AudioTargets : public RecordingReplyTargets
{
public:
    // Not owned. init() points it at the new page before the decoder exists, because each override
    // below uses it without a null check.
    Ui_AudioProcessor *page = nullptr;
    // The base class records the call first, so named() can list it afterwards, and then the page
    // acts on it.
    void audioReadMatrix() override { RecordingReplyTargets::audioReadMatrix(); page->audioReadMatrix(); }
    void readAllAudio() override { RecordingReplyTargets::readAllAudio(); page->readAllAudio(); }
    void syncIn7Source() override { RecordingReplyTargets::syncIn7Source(); page->syncIn7Source(); }
    void audioRefresh(AudioRefresh what, int a, int b) override
    {
        RecordingReplyTargets::audioRefresh(what, a, b);
        page->audioRefresh(what, a, b);
    }
};

// Sends only the double-click event, straight to the widget and synchronously. The handler has
// therefore finished when this returns, and the page need not be shown.
void doubleClick(QWidget *w)
{
    QMouseEvent ev(QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

} // namespace

// QtTest runs init() and cleanup() around each test and each data row, so every row gets a new
// page, decoder and simulator. What outlives a row is global: the command queue, the link state,
// the device record and the editable names. cleanup() has to put these back.
class tst_AudioPage : public QObject
{
    Q_OBJECT
    linktest::ActingLink acting{LinkState::None};
private slots:
    // The order matters. The queue is reopened empty, the link becomes Tcp and the record is reset
    // before the page is built, so the page cannot start from the previous test's state.
    void init();
    void cleanup();

    void synchronisationShowsTheCard();
    void crosspointChangesTheRecordThenTheButton();
    void typedVolumes_data();
    void typedVolumes();
    void sliderReleaseSendsWholeDecibels();
    void toggles_data();
    void toggles();
    void sensitivity();
    void acknowledgementsRefreshOnlyTheirChannel_data();
    void acknowledgementsRefreshOnlyTheirChannel();
    void readButtonsClearThenRead();
    void presetSave();
    void presetLoadRereadsTheCard();
    void presetAnswersNo();
    void in7SourceRoutesTheChosenInput();
    void in7SourceNeedsAFeedOutputTheSwitcherHas();
    void renaming();

private:
    // Returns the frames that went to the simulator, in sending order. Reads that the decoder
    // queues while handling an answer are part of the same call: one preset load comes back as
    // eight frames.
    QList<QByteArray> deliver();
    // A failed QCOMPARE in here leaves only this helper. The failure is recorded, but the calling
    // test goes on.
    void synchronise(const SimDeviceModel &model);
    // Looks widgets up by object name and type. It returns null when either does not match, so
    // renaming a widget in the page breaks the tests that dereference the result.
    template <typename T> T *child(const QString &name) { return page_->findChild<T *>(name); }
    SimDeviceModel audioModel() const;

    std::unique_ptr<SimSwitcher> sim_;
    std::unique_ptr<Ui_AudioProcessor> page_;
    AudioTargets targets_;
    std::unique_ptr<ReplyDecoder> decoder_;
    // Slots 0-6 hold the input names, 7-12 the output names, 13-28 the preset names and 29 the IN7
    // caption. init() and cleanup() must use the same offsets.
    QString savedNames_[7 + 6 + 16 + 1];
};

void tst_AudioPage::init()
{
    tcpClientQueues.close();
    tcpClientQueues.open();
    acting.become(LinkState::Tcp);
    record::resetDeviceState();
    // Saved because renaming() and presetSave() write to these program-wide strings, and a later
    // test would otherwise see the changed names.
    for (int i = 0; i < 7; ++i) savedNames_[i] = S_AudioProcessor_InputName[i];
    for (int i = 0; i < 6; ++i) savedNames_[7 + i] = S_AudioProcessor_OutputName[i];
    for (int i = 0; i < 16; ++i) savedNames_[13 + i] = S_AudioProcessor_Layout[i];
    savedNames_[29] = SlineEdit_AC_IN7Source;
    page_ = std::make_unique<Ui_AudioProcessor>();
    targets_.page = page_.get();
    targets_.clear();
    decoder_ = std::make_unique<ReplyDecoder>(targets_);
    sim_ = std::make_unique<SimSwitcher>(audioModel());
}

void tst_AudioPage::cleanup()
{
    QueueNode n;
    // Discards commands that a failed test left behind, since a failing check returns before its
    // deliver().
    while (takeQueuedSwitcherCommand(n)) {}
    // The decoder goes before the page: it calls targets_, which forwards to the page through a
    // raw pointer.
    decoder_.reset();
    page_.reset();
    sim_.reset();
    acting.become(LinkState::None);
    tcpClientQueues.close();
    record::resetDeviceState();
    for (int i = 0; i < 7; ++i) S_AudioProcessor_InputName[i] = savedNames_[i];
    for (int i = 0; i < 6; ++i) S_AudioProcessor_OutputName[i] = savedNames_[7 + i];
    for (int i = 0; i < 16; ++i) S_AudioProcessor_Layout[i] = savedNames_[13 + i];
    SlineEdit_AC_IN7Source = savedNames_[29];
}

// 16 x 16 with an expand input (switcher input 16) and an audio card whose
// IN7 is fed by output 15; a card state that is not all zero.
SimDeviceModel tst_AudioPage::audioModel() const
{
    // Outputs count from 0 here, so IN7's feed 15 is the last of the 16. Inputs also count from 0,
    // which makes the expand card's 16 the first number after the ordinary inputs 0-15.
    SimDeviceModel m = SimDeviceModel::make(16, 16);
    SimDeviceModel::ExpandCard card;
    card.inputNumber = 16;
    card.feedOutput = 14;
    m.expandCards = {card};
    m.audioCardIn7Feed = {15};
    // A crosspoint's index is input + 7 * output, both from 0. IN7 to OUT3 is 6 + 7 * 2 = 20, the
    // same number as in the button's name.
    m.audio.matrix[0] = 1;           // IN1 -> OUT1
    m.audio.matrix[6 + 7 * 2] = 1;   // IN7 -> OUT3
    // The card holds volumes in hundredths of a decibel: -500 is shown as -5.0 and 1200 as 12.0.
    m.audio.inputVolume[2] = -500;
    m.audio.inputMute[1] = 1;
    m.audio.inputPhantom[3] = 1;
    m.audio.inputSensitivity[4] = 5;
    m.audio.outputVolume[5] = 1200;
    m.audio.outputMute[0] = 1;
    return m;
}

QList<QByteArray> tst_AudioPage::deliver()
{
    return simtest::deliverQueued(*sim_, *decoder_);
}

void tst_AudioPage::synchronise(const SimDeviceModel &model)
{
    sim_->setModel(model);
    cmdIdentifyDevice();
    deliver();
    QCOMPARE(record::deviceState.audioProcessorCount, 1u);
}

// Sends the identify command itself instead of calling synchronise(), because it needs the list of
// frames. init() has already given the simulator the same model.
void tst_AudioPage::synchronisationShowsTheCard()
{
    // A flat button means "on" throughout this page. The new page shows crosspoint 0 as off, so
    // finding it flat later proves that the card's answer arrived.
    QVERIFY(!child<QPushButton>("MatrixButton-0")->isFlat());
    cmdIdentifyDevice();
    const QList<QByteArray> sent = deliver();
    // Only the last eight frames are compared, so the identification traffic before them may
    // change freely. The input reads carry 14 zero bytes, two for each of 7 inputs, and the output
    // reads 12, two for each of 6 outputs.
    QCOMPARE(sent.mid(sent.size() - 8), (QList<QByteArray>{
        hex("b322000103000501"), hex("b322000103000501"),
        hex("b322000102000601") + QByteArray(14, '\0'), hex("b322000102000602") + QByteArray(14, '\0'),
        hex("b322000102000604") + QByteArray(14, '\0'), hex("b322000102000603") + QByteArray(14, '\0'),
        hex("b322000101000501") + QByteArray(12, '\0'), hex("b322000101000502") + QByteArray(12, '\0')}));
    // All 42 buttons (7 x 6) are checked, so a crosspoint shown at a wrong index fails as well as
    // a missing one.
    for (int n = 0; n < 42; ++n)
        QCOMPARE(child<QPushButton>(QString("MatrixButton-%1").arg(n))->isFlat(), n == 0 || n == 20);
    QCOMPARE(child<QLineEdit>("lineEdit_Volume-I2")->text(), QString("-5.0"));
    QCOMPARE(child<QSlider>("slider_Volume-I2")->value(), -5);
    QVERIFY(child<QPushButton>("Mute-I1")->isFlat());
    QVERIFY(!child<QPushButton>("Mute-I0")->isFlat());
    QVERIFY(child<QPushButton>("Phantom-I3")->isFlat());
    // Level 5 is an index into the selector's list, whose entry 5 reads "30dB".
    QCOMPARE(child<QComboBox>("Sensitivity-I4")->currentText(), QString("30dB"));
    QCOMPARE(child<QLineEdit>("lineEdit_Volume-O5")->text(), QString("12.0"));
    QCOMPARE(child<QSlider>("slider_Volume-O5")->value(), 12);
    QVERIFY(child<QPushButton>("Mute-O0")->isFlat());
    const QStringList lines = targets_.named("appendStatusLine").filter("Audio Processor");
    QVERIFY(lines.contains("appendStatusLine(Sync Audio Processor Switch Message.)"));
    QVERIFY(lines.contains("appendStatusLine(Sync Audio Processor Input Phantom Message.)"));
    QVERIFY(lines.contains("appendStatusLine(Sync Audio Processor Output Mute Message.)"));
}

void tst_AudioPage::crosspointChangesTheRecordThenTheButton()
{
    synchronise(audioModel());
    // Index 8 is 1 + 7 * 1.
    auto *b = child<QPushButton>("MatrixButton-8"); // IN2 -> OUT2
    b->click();
    // The record changes with the card's answer, not with the click.
    QCOMPARE(record::deviceState.audioCard.audioMatrix[8], 0);
    QVERIFY(!b->isFlat());
    QCOMPARE(deliver(), QList<QByteArray>{hex("b3210000a600010001010100")});
    QCOMPARE(record::deviceState.audioCard.audioMatrix[8], 1);
    QVERIFY(b->isFlat());
    QCOMPARE(int(sim_->model().audio.matrix[8]), 1);
    // The second click asks for the opposite state: the eleventh byte of the frame goes from 01 to
    // 00. The record still holds 1 until that answer is delivered.
    b->click();
    QCOMPARE(record::deviceState.audioCard.audioMatrix[8], 1);
    QCOMPARE(deliver(), QList<QByteArray>{hex("b3210000a600010001010000")});
    QCOMPARE(record::deviceState.audioCard.audioMatrix[8], 0);
    QVERIFY(!b->isFlat());
}

// Accepted values run from -72 to 12 and travel as signed 16-bit hundredths, low byte first. For
// -10.5 that is -1050, or 0xfbe6, sent as e6 fb. The ninth byte is the channel. An empty "sent"
// marks input that must queue nothing.
void tst_AudioPage::typedVolumes_data()
{
    QTest::addColumn<QString>("strip");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("slider");
    QTest::newRow("input +12") << "I0" << "12" << hex("b32100002b0101000000b004") << 12;
    QTest::newRow("input -72") << "I6" << "-72" << hex("b32100002b0101000600e0e3") << -72;
    // The slider has whole steps only, so -10.5 is cut towards zero and gives -10.
    QTest::newRow("input -10.5") << "I2" << "-10.5" << hex("b32100002b0101000200e6fb") << -10;
    QTest::newRow("input 12.5 refused") << "I0" << "12.5" << QByteArray() << 0;
    QTest::newRow("input -72.1 refused") << "I0" << "-72.1" << QByteArray() << 0;
    // Qt parses "nan" as a number, and NaN compares false with both limits. A check that only asks
    // "below -72 or above 12" would let it through.
    QTest::newRow("input nan refused") << "I0" << "nan" << QByteArray() << 0;
    QTest::newRow("output -5") << "O3" << "-5" << hex("b3210000270101000300" "0cfe") << -5;
    QTest::newRow("output 99 refused") << "O3" << "99" << QByteArray() << 0;
}

void tst_AudioPage::typedVolumes()
{
    QFETCH(QString, strip);
    QFETCH(QString, typed);
    QFETCH(QByteArray, sent);
    QFETCH(int, slider);
    synchronise(audioModel());
    // Replaces the card's state with the default one and reads it back, so each row starts with
    // its slider at 0. The deliver() below also takes these reads out of the queue, or they would
    // be counted among the frames of the typed value.
    sim_->editModel([](SimDeviceModel &m) { m.audio = SimAudioCard(); });
    page_->readAllAudio();
    deliver();
    auto *field = child<QLineEdit>("lineEdit_Volume-" + strip);
    field->setText(typed);
    QTest::keyClick(field, Qt::Key_Return);
    const QList<QByteArray> frames = deliver();
    // A refused value expects an empty list, which is not the same as a list holding one empty
    // frame.
    QCOMPARE(frames, sent.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{sent});
    QCOMPARE(child<QSlider>("slider_Volume-" + strip)->value(), slider);
    // An accepted text is rewritten with one decimal, so "12" becomes "12.0".
    if (!sent.isEmpty())
        QCOMPARE(field->text(), QString::number(typed.toDouble(), 'f', 1));
}

// The field shows the released value at once; the slider stays where it was
// released and the acknowledgement confirms it.
void tst_AudioPage::sliderReleaseSendsWholeDecibels()
{
    synchronise(audioModel());
    auto *slider = child<QSlider>("slider_Volume-I0");
    // Holding the slider down makes setValue() count as part of a drag, and letting go emits
    // sliderReleased, the moment at which the page sends.
    slider->setSliderDown(true);
    slider->setValue(-5);
    QCOMPARE(tcpClientQueues.sendCount(), 0); // nothing before the release
    slider->setSliderDown(false);
    QCOMPARE(child<QLineEdit>("lineEdit_Volume-I0")->text(), QString("-5.0"));
    // -5 dB is -500 hundredths, 0xfe0c, sent low byte first as 0c fe.
    QCOMPARE(deliver(), QList<QByteArray>{hex("b32100002b01010000000cfe")});
    QCOMPARE(record::deviceState.audioCard.audioInputs[0].volumeDb, -5.0f);
    QCOMPARE(int(sim_->model().audio.inputVolume[0]), -500);
    auto *out = child<QSlider>("slider_Volume-O1");
    out->setSliderDown(true);
    // 7 dB is 700, 0x02bc, so the frame ends in bc 02.
    out->setValue(7);
    out->setSliderDown(false);
    QCOMPARE(deliver(), QList<QByteArray>{hex("b3210000270101000100bc02")});
    QCOMPARE(child<QLineEdit>("lineEdit_Volume-O1")->text(), QString("7.0"));
}

// Each row names a channel that audioModel() leaves off, because the test begins by requiring a
// button that is not flat. Within a row the two frames differ only in the eleventh byte, 01 for on
// and 00 for off.
void tst_AudioPage::toggles_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("on");
    QTest::addColumn<QByteArray>("off");
    QTest::newRow("input mute 3") << "Mute-I3" << hex("b32100002b01020003000100") << hex("b32100002b01020003000000");
    QTest::newRow("input phantom 6") << "Phantom-I6" << hex("b32100002b01040006000100") << hex("b32100002b01040006000000");
    QTest::newRow("output mute 5") << "Mute-O5" << hex("b32100002701020005000100") << hex("b32100002701020005000000");
}

void tst_AudioPage::toggles()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, on);
    QFETCH(QByteArray, off);
    synchronise(audioModel());
    auto *b = child<QPushButton>(button);
    QVERIFY(!b->isFlat());
    b->click();
    QVERIFY(!b->isFlat()); // until the card answers
    QCOMPARE(deliver(), QList<QByteArray>{on});
    QVERIFY(b->isFlat());
    // This click must follow the delivery above: the page has to know the card's "on" before it
    // can ask for "off".
    b->click();
    QCOMPARE(deliver(), QList<QByteArray>{off});
    QVERIFY(!b->isFlat());
}

void tst_AudioPage::sensitivity()
{
    synchronise(audioModel());
    auto *combo = child<QComboBox>("Sensitivity-I2");
    QCOMPARE(combo->count(), 9);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the signal is invoked by hand. Entry 8 is the last of the nine.
    combo->setCurrentIndex(8);
    QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, 8));
    QCOMPARE(deliver(), QList<QByteArray>{hex("b32100002b01030002000800")});
    QCOMPARE(record::deviceState.audioCard.audioInputs[2].sensitivity, 8);
    QCOMPARE(int(sim_->model().audio.inputSensitivity[2]), 8);
    QCOMPARE(combo->currentIndex(), 8);
    // A level beyond the list, reported by the card, leaves the selector.
    decoder_->decodeDeviceReply(hex("b32100e02b01030002000900"));
    QCOMPARE(combo->currentIndex(), 8);
}

// These answers look like the page's own write frames with e0 as the fourth byte. Inputs run from
// 0 to 6 and outputs from 0 to 5, so input 7 and output 6 are the first numbers past the end and
// may change no field.
void tst_AudioPage::acknowledgementsRefreshOnlyTheirChannel_data()
{
    QTest::addColumn<QByteArray>("ack");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("input 3 -5.0") << hex("b32100e02b01010003000cfe") << "lineEdit_Volume-I3" << "-5.0";
    QTest::newRow("input 3 -0.5") << hex("b32100e02b0101000300ceff") << "lineEdit_Volume-I3" << "-0.5";
    QTest::newRow("output 0 -10.0") << hex("b32100e027010100000018fc") << "lineEdit_Volume-O0" << "-10.0";
    QTest::newRow("input 7 is none") << hex("b32100e02b01010007000cfe") << "" << "";
    QTest::newRow("output 6 is none") << hex("b32100e02701010006000cfe") << "" << "";
}

void tst_AudioPage::acknowledgementsRefreshOnlyTheirChannel()
{
    QFETCH(QByteArray, ack);
    QFETCH(QString, field);
    QFETCH(QString, text);
    // Compares every line edit of the page before and after, so a refresh that also touches
    // another channel shows up as an extra entry. Matching by position works because both lists
    // come from the same widgets in the same order.
    QStringList before;
    for (QLineEdit *e : page_->findChildren<QLineEdit *>())
        before << e->objectName() + "=" + e->text();
    // Handed to the decoder directly, with no command queued first, so the page must take in an
    // answer that it did not ask for.
    decoder_->decodeDeviceReply(ack);
    QStringList after;
    for (QLineEdit *e : page_->findChildren<QLineEdit *>())
        after << e->objectName() + "=" + e->text();
    QStringList changed;
    for (int i = 0; i < after.size(); ++i)
        if (after.at(i) != before.at(i))
            changed << after.at(i);
    QCOMPARE(changed, field.isEmpty() ? QStringList{} : QStringList{field + "=" + text});
    if (!field.isEmpty()) {
        const QString slider = QString(field).replace("lineEdit", "slider");
        // The conversion cuts towards zero: "-0.5" in the field goes with slider position 0.
        QCOMPARE(child<QSlider>(slider)->value(), int(text.toDouble()));
    }
}

void tst_AudioPage::readButtonsClearThenRead()
{
    synchronise(audioModel());
    child<QPushButton>("MatrixButton-3")->click();
    deliver();
    QVERIFY(child<QPushButton>("MatrixButton-3")->isFlat());
    // Changes the card behind the page's back. Only a fresh read can bring these values to the
    // widgets.
    sim_->editModel([](SimDeviceModel &m) { m.audio.matrix[3] = 0; m.audio.inputMute[1] = 0; m.audio.outputVolume[5] = -7200; });
    child<QPushButton>("readMatrix")->click();
    QVERIFY(!child<QPushButton>("MatrixButton-0")->isFlat()); // cleared until the answer
    QCOMPARE(deliver(), QList<QByteArray>{hex("b322000103000501")});
    // Crosspoint 3 was on in the page but is now off on the card, while crosspoint 0 is still on
    // there. Together the two checks show that the buttons follow the answer.
    QVERIFY(!child<QPushButton>("MatrixButton-3")->isFlat());
    QVERIFY(child<QPushButton>("MatrixButton-0")->isFlat());
    child<QPushButton>("readAllInput")->click();
    // Four reads cover the inputs (volume, mute, phantom power, sensitivity) and two cover the
    // outputs (volume, mute).
    QCOMPARE(deliver().size(), 4);
    QVERIFY(!child<QPushButton>("Mute-I1")->isFlat());
    QCOMPARE(child<QLineEdit>("lineEdit_Volume-I2")->text(), QString("-5.0"));
    child<QPushButton>("readAllOutput")->click();
    QCOMPARE(deliver().size(), 2);
    // -7200 hundredths is -72 dB, the lowest volume that the page accepts.
    QCOMPARE(child<QSlider>("slider_Volume-O5")->value(), -72);
}

void tst_AudioPage::presetSave()
{
    synchronise(audioModel());
    auto *save = child<QComboBox>("savePreset");
    auto *load = child<QComboBox>("loadPreset");
    QCOMPARE(save->count(), 16);
    MessageBoxDriver boxes;
    // One answer for each save below. They are queued beforehand because the box opens and closes
    // inside invokeMethod(), as the check of its text right afterwards relies on.
    boxes.queueAnswers({MessageBoxDriver::Yes, MessageBoxDriver::Yes});
    QMetaObject::invokeMethod(save, "activated", Q_ARG(int, 3));
    QCOMPARE(boxes.boxes().at(0).text, SMSG_SaveMessage);
    QCOMPARE(deliver(), QList<QByteArray>{hex("b315000003" "00")});
    // With no name typed, the entry keeps its label. Labels count from 1, so index 3 is
    // "Preset-4", while the frame carries 03.
    QCOMPARE(save->itemText(3), QString("Preset-4"));
    child<QLineEdit>("presetName")->setText("Stage");
    QMetaObject::invokeMethod(save, "activated", Q_ARG(int, 3));
    QCOMPARE(deliver(), QList<QByteArray>{hex("b31500000300")});
    // A typed name goes to three places that must agree: both selectors and the global layout
    // name. It is not part of the frame, which is the same as for the save without a name.
    QCOMPARE(save->itemText(3), QString("Stage"));
    QCOMPARE(load->itemText(3), QString("Stage"));
    QCOMPARE(S_AudioProcessor_Layout[3], QString("Stage"));
    QVERIFY(child<QLineEdit>("presetName")->text().isEmpty());
    // The simulator keeps the card's state as preset 3.
    QCOMPARE(int(sim_->model().audioPresets[3].inputVolume[2]), -500);
}

// The card's answer to the load makes the decoder read the whole card again,
// which then shows the preset's state.
void tst_AudioPage::presetLoadRereadsTheCard()
{
    synchronise(audioModel());
    // Prepares preset 5 so that it differs from the card's present state. Crosspoint 41 is 6 + 7 *
    // 5, IN7 to OUT6, the last button of the matrix.
    sim_->editModel([](SimDeviceModel &m) {
        m.audioPresets[5] = SimAudioCard();
        m.audioPresets[5].matrix[41] = 1;
        m.audioPresets[5].outputVolume[2] = -1050;
    });
    MessageBoxDriver boxes;
    boxes.queueAnswer(MessageBoxDriver::Yes);
    QMetaObject::invokeMethod(child<QComboBox>("loadPreset"), "activated", Q_ARG(int, 5));
    QCOMPARE(boxes.boxes().at(0).text, SMSG_LoadMessage);
    // The pending mark is set as soon as the user confirms, before the load frame has been
    // delivered.
    QCOMPARE(record::deviceState.audioCard.presetLoadPending, quint8(1));
    const QList<QByteArray> sent = deliver();
    // One load frame, one matrix read, four input reads and two output reads.
    QCOMPARE(sent.size(), 8);
    QCOMPARE(sent.at(0), hex("b31300000500"));
    QCOMPARE(sent.at(1), hex("b322000103000501"));
    QVERIFY(child<QPushButton>("MatrixButton-41")->isFlat());
    // Crosspoint 0 and the mute of IN2 were on before the load. Seeing them off shows that the old
    // state was replaced and not merged with the preset.
    QVERIFY(!child<QPushButton>("MatrixButton-0")->isFlat());
    QCOMPARE(child<QLineEdit>("lineEdit_Volume-O2")->text(), QString("-10.5"));
    QVERIFY(!child<QPushButton>("Mute-I1")->isFlat());
}

void tst_AudioPage::presetAnswersNo()
{
    synchronise(audioModel());
    MessageBoxDriver boxes;
    boxes.queueAnswers({MessageBoxDriver::No, MessageBoxDriver::No});
    child<QLineEdit>("presetName")->setText("Kept");
    QMetaObject::invokeMethod(child<QComboBox>("savePreset"), "activated", Q_ARG(int, 1));
    QMetaObject::invokeMethod(child<QComboBox>("loadPreset"), "activated", Q_ARG(int, 1));
    QCOMPARE(boxes.boxes().size(), 2);
    // Refusing must leave nothing behind: no frame, no pending mark, and the typed name still
    // there for another try.
    QVERIFY(deliver().isEmpty());
    QCOMPARE(record::deviceState.audioCard.presetLoadPending, quint8(0));
    QCOMPARE(child<QLineEdit>("presetName")->text(), QString("Kept"));
    QCOMPARE(child<QComboBox>("savePreset")->itemText(1), QString("Preset-2"));
}

void tst_AudioPage::in7SourceRoutesTheChosenInput()
{
    synchronise(audioModel());
    auto *source = child<QComboBox>("in7Source");
    // Fills the selector with the 16 switcher inputs and then the expand input, 17 entries in all.
    page_->SLT_AutoAddSource();
    QCOMPARE(source->count(), 17);
    QCOMPARE(source->itemText(16), S_ExpandInputName[0]);
    // The switcher's route answer selects the input routed to output 15.
    cmdReadRouteTable();
    deliver();
    // Before anything is switched, the simulator has input 15 on output 15, and the selector shows
    // it.
    QCOMPARE(source->currentIndex(), 15);
    // "Expand" routes the expand card's switcher input, not the entry index.
    QMetaObject::invokeMethod(source, "activated", Q_ARG(int, 16));
    const QList<QByteArray> sent = deliver();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0), buildSwitch(16, 15).frame);
    // The simulator's route table confirms the switch: output 15 now carries input 16.
    QCOMPARE(int(sim_->model().routes[15]), 16);
    QCOMPARE(source->currentIndex(), 16);
    QMetaObject::invokeMethod(source, "activated", Q_ARG(int, 4));
    QCOMPARE(deliver(), QList<QByteArray>{buildSwitch(4, 15).frame});
    QCOMPARE(source->currentIndex(), 4);
}

// An IN7 feed of 255 would address every output: nothing is switched.
void tst_AudioPage::in7SourceNeedsAFeedOutputTheSwitcherHas()
{
    // The switcher has outputs 0-15. The model is otherwise the usual one and the selector is
    // filled, so the feed number alone decides that no frame is sent.
    SimDeviceModel m = audioModel();
    m.audioCardIn7Feed = {255};
    synchronise(m);
    page_->SLT_AutoAddSource();
    QMetaObject::invokeMethod(child<QComboBox>("in7Source"), "activated", Q_ARG(int, 2));
    QVERIFY(deliver().isEmpty());
}

void tst_AudioPage::renaming()
{
    // One group and one field serve every name, and the double-clicked widget decides which name
    // Return writes. Names belong to the program and not to the card, so this test needs no
    // synchronisation.
    auto *group = child<QGroupBox>("renameGroup");
    auto *edit = child<QLineEdit>("renameEdit");
    // isHidden() tells whether the widget itself was hidden, even while the page is not shown.
    // isVisible() would be false all the time here.
    QVERIFY(group->isHidden());
    doubleClick(child<QLabel>("matrixInputName-2"));
    QVERIFY(!group->isHidden());
    QCOMPARE(edit->toolTip(), STIPS_EnterKeyFinishInputAndClose);
    edit->setText("Mic");
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(group->isHidden());
    QCOMPARE(child<QLabel>("matrixInputName-2")->text(), QString("Mic"));
    QCOMPARE(S_AudioProcessor_InputName[2], QString("Mic"));
    doubleClick(child<QLabel>("matrixOutputName-5"));
    edit->setText("Booth");
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(S_AudioProcessor_OutputName[5], QString("Booth"));
    // Escape closes it and keeps the name (a key reaches the field with the
    // focus of a shown window).
    page_->show();
    QVERIFY(QTest::qWaitForWindowActive(page_.get()));
    doubleClick(child<QLabel>("matrixOutputName-4"));
    // Focus may arrive a little later through the event loop, so this waits for it before typing.
    QTRY_VERIFY(edit->hasFocus());
    edit->setText("Dropped");
    QTest::keyClick(edit, Qt::Key_Escape);
    QVERIFY(group->isHidden());
    // Compared with the copy made in init(), so the test does not depend on what the default name
    // is.
    QCOMPARE(S_AudioProcessor_OutputName[4], savedNames_[7 + 4]);
    // An empty name only closes the editor.
    doubleClick(child<QLabel>("matrixOutputName-5"));
    edit->clear();
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(group->isHidden());
    // Relies on the rename to "Booth" above; the empty text must not replace it.
    QCOMPARE(S_AudioProcessor_OutputName[5], QString("Booth"));
    // The IN7 caption is a line edit and not a label, yet it opens the same editor.
    doubleClick(child<QLineEdit>("in7Caption"));
    QVERIFY(!group->isHidden());
    edit->setText("Stage feed:");
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(child<QLineEdit>("in7Caption")->text(), QString("Stage feed:"));
    QCOMPARE(SlineEdit_AC_IN7Source, QString("Stage feed:"));
}

// Supplies main() with the application object that the widgets need. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_AudioPage)
#include "tst_audio_page.moc"
