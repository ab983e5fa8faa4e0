#include "pages/matrix/Ui_Edid.h"

#include "core/AppPaths.h"
#include "core/FixedTexts.h"
#include "core/UiTexts.h"
#include "core/ui/MessageBoxes.h"
#include "core/ui/PageDialog.h"
#include "core/ui/UiLayout.h"
#include "core/ui/WidgetKit.h"
#include "link/transport/SwitcherSend.h"
#include "link/state/DeviceState.h"
#include "pages/LinkGate.h"
#include "pages/matrix/EdidDialogModel.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>
#include <cstring>

namespace {

constexpr int kFrameWidth = 544;
constexpr int kFrameHeight = 386;
constexpr quint32 kAt = MyUiLayout::kAbsolute;

const QString kColumnHeader = QStringLiteral("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
const QString kFileFilter = QStringLiteral("Bin File(*.bin)");

bool transferRunning() { return edidReadBusy || edidWriteBusy; }

QComboBox *portCombo(QWidget *parent, quint32 count)
{
    auto *combo = new QComboBox(parent);
    combo->setView(new QListView(combo));
    combo->addItems(portNumbers(count));
    return combo;
}

} // namespace

Ui_Edid::Ui_Edid(QWidget *parent) : MyFramelessDialog(parent)
{
    setObjectName(QStringLiteral("Ui_Edid"));
    QWidget *form = makePageDialogContent(kFrameWidth, kFrameHeight);

    // Made in reading order, which is also the Tab order.
    auto *readLabel = new QLabel(Slabel_EdidReadPort, form);
    MyUiLayout::placeWidget(readLabel, nullptr, kAt, 4, 4, 160, 26);
    outputCombo_ = portCombo(form, qMin(deviceState.outputCount, DeviceLimits::kPorts));
    outputCombo_->setObjectName(QStringLiteral("outputCombo"));
    MyUiLayout::placeWidget(outputCombo_, nullptr, kAt, 168, 4, 80, 26);
    QPushButton *read = makeButton(form, S_ReadWrite[0], "readButton");
    MyUiLayout::placeWidget(read, nullptr, kAt, 252, 4, 80, 26);
    QPushButton *save = makeButton(form, S_SaveLoad[0], "saveButton");
    MyUiLayout::placeWidget(save, nullptr, kAt, 336, 4, 80, 26);

    auto *writeLabel = new QLabel(Slabel_EdidWritePort, form);
    MyUiLayout::placeWidget(writeLabel, nullptr, kAt, 4, 50, 160, 26);
    inputCombo_ = portCombo(form, qMin(deviceState.inputCount, DeviceLimits::kPorts));
    inputCombo_->setObjectName(QStringLiteral("inputCombo"));
    MyUiLayout::placeWidget(inputCombo_, nullptr, kAt, 168, 50, 80, 26);
    modeCombo_ = new QComboBox(form);
    modeCombo_->setObjectName(QStringLiteral("modeCombo"));
    modeCombo_->setView(new QListView(modeCombo_));
    MyUiLayout::placeWidget(modeCombo_, nullptr, kAt, 252, 50, 120, 26);
    QPushButton *write = makeButton(form, S_ReadWrite[1], "writeButton");
    MyUiLayout::placeWidget(write, nullptr, kAt, 376, 50, 80, 26);
    QPushButton *load = makeButton(form, S_SaveLoad[1], "loadButton");
    MyUiLayout::placeWidget(load, nullptr, kAt, 460, 50, 80, 26);

    auto *columnHeader = new QLabel(kColumnHeader, form);
    columnHeader->setObjectName(QStringLiteral("columnHeader"));
    columnHeader->setStyleSheet(edidFontStyle);
    auto *rowHeader = new QLabel(kColumnHeader, form);
    rowHeader->setObjectName(QStringLiteral("rowHeader"));
    rowHeader->setWordWrap(true); // one number a line: the header stands as a column
    rowHeader->setStyleSheet(edidFontStyle);
    hexView_ = new QTextEdit(form);
    hexView_->setObjectName(QStringLiteral("hexView"));
    hexView_->setReadOnly(true);
    hexView_->setTabChangesFocus(true);
    hexView_->setAcceptRichText(false);
    hexView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    hexView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    hexView_->setStyleSheet(edidFontStyle);
    // Sixteen bytes a line, whatever the width: each is "XX " (the last
    // without its space), so the text breaks after 48 columns.
    hexView_->setLineWrapMode(QTextEdit::FixedColumnWidth);
    hexView_->setLineWrapColumnOrWidth(48);
    hexView_->document()->setDocumentMargin(2);
    placeHexView(columnHeader, rowHeader);
    connect(read, &QPushButton::clicked, this, &Ui_Edid::SLT_OUT_EDID_Read);
    connect(save, &QPushButton::clicked, this, &Ui_Edid::SLT_OUT_EDID_Save);
    connect(inputCombo_, QOverload<int>::of(&QComboBox::activated), this, &Ui_Edid::SLT_IN_EdidWritePort);
    // A mode the device did not take (no link) leaves the list on its entry.
    rememberShownEntry(modeCombo_);
    connect(modeCombo_, QOverload<int>::of(&QComboBox::activated), this, &Ui_Edid::SLT_IN_EdidMode);
    connect(write, &QPushButton::clicked, this, &Ui_Edid::SLT_IN_EDID_Write);
    connect(load, &QPushButton::clicked, this, &Ui_Edid::SLT_IN_EDID_Load);

    settlePageDialog(*this, form, Ui_Edid_AppName);
}

// The form's 390 x 266 view holds the 16 lines of 47 characters in a font
// whose characters are 8 pixels wide and whose lines are 16 high. The
// monospaced font found here may be a little larger: the view then grows to
// what the 16 lines need (the frame has room beside and below it), and the
// headers follow the text so that each number stands over its column and
// beside its line.
void Ui_Edid::placeHexView(QLabel *columnHeader, QLabel *rowHeader)
{
    hexView_->ensurePolished();
    const QFontMetricsF metrics(hexView_->font());
    const int inset = hexView_->frameWidth() + int(hexView_->document()->documentMargin());
    const int textWidth = int(std::ceil(metrics.horizontalAdvance(QString(47, QLatin1Char('0')))));
    const int lineHeight = int(std::ceil(metrics.lineSpacing()));
    const int viewWidth = qMax(390, textWidth + 2 * inset + 2);
    const int viewHeight = qMin(kFrameHeight - 4 - 112, qMax(266, 16 * lineHeight + 2 * inset + 2));
    MyUiLayout::placeWidget(hexView_, nullptr, kAt, 26, 112, viewWidth, viewHeight);
    columnHeader->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    MyUiLayout::placeWidget(columnHeader, nullptr, kAt, 26 + inset, 94, textWidth + 2, 18);
    rowHeader->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    MyUiLayout::placeWidget(rowHeader, nullptr, kAt, 4, 112 + inset, 20, viewHeight - 2 * inset);
}

QString Ui_Edid::edidFolder() const { return programPath(QStringLiteral("/UserDefaultEDID/")); }

void Ui_Edid::SLT_CloseMyDialog()
{
}

// ---- read and save ----------------------------------------------------------------

void Ui_Edid::SLT_OUT_EDID_Read(bool)
{
    if (!switcherLinkUpOrSay(this))
        return;
    if (transferRunning() || outputCombo_->currentIndex() < 0)
        return;
    // A chunk that cannot be queued (no link, an output the device lacks)
    // starts nothing, so no transfer waits for a reply that never comes.
    startEdidRead(quint32(outputCombo_->currentIndex()));
}

void Ui_Edid::SLT_Update_OutEdid(uint port, QString hexText, uint length)
{
    if (outputCombo_->currentIndex() < 0 || port != uint(outputCombo_->currentIndex()))
        return;
    hexView_->setPlainText(hexText);
    takeHexText(image_, hexText, length);
    imageFromDevice_ = true;
}

void Ui_Edid::SLT_OUT_EDID_Save(bool)
{
    const QString path = askSaveFileName(this, QStringLiteral("Save edid file"), edidFolder(), kFileFilter);
    if (path.isEmpty())
        return;
    QString error;
    if (!saveEdidFile(path, image_, &error))
        showMessage(error, this);
}

// ---- load and write ---------------------------------------------------------------

void Ui_Edid::refuseImage(EdidFileResult result)
{
    showMessage(result == EdidFileResult::BadChecksum ? SMSG_EdidCheckFail : SMSG_NotIsEdidContent, this);
    image_.fill(0);
    hexView_->clear();
}

void Ui_Edid::SLT_IN_EDID_Load(bool)
{
    // The image of a running write is the transfer's copy, but an operator
    // who loads during a transfer would take the new file for what is being
    // written: a load waits until the transfer has ended.
    if (transferRunning())
        return;
    const QString path = askOpenFileName(this, QStringLiteral("Select edid file"), edidFolder(), kFileFilter);
    if (path.isEmpty())
        return;
    EdidImage loaded{};
    const EdidFileResult result = loadEdidFile(path, loaded);
    if (result != EdidFileResult::Ok) {
        refuseImage(result);
        return;
    }
    image_ = loaded;
    imageFromDevice_ = false;
    hexView_->setPlainText(edidHexText(image_));
}

void Ui_Edid::SLT_IN_EDID_Write(bool)
{
    if (!switcherLinkUpOrSay(this))
        return;
    EdidImage checked{};
    const EdidFileResult result = parseEdidFile(serialiseEdidFile(image_), checked);
    if (result != EdidFileResult::Ok) {
        refuseImage(result);
        return;
    }
    if (transferRunning() || inputCombo_->currentIndex() < 0)
        return;
    startEdidWrite(quint32(inputCombo_->currentIndex()), image_.data(), quint32(image_.size()));
}

void Ui_Edid::SLT_Update_EdidMessage(QString text) { showMessage(text, this); }

// ---- EDID mode ----------------------------------------------------------------------

void Ui_Edid::SLT_IN_EdidWritePort(int input)
{
    if (input < 0 || quint32(input) >= qMin(deviceState.inputCount, DeviceLimits::kPorts))
        return;
    const quint32 kind = inputPort(quint32(input)).boardKind;
    modeCombo_->clear();
    modeCombo_->addItems(edidModesOfBoard(kind));
    if (!boardHasEdidMode(kind))
        return;
    cmdReadInputEdidMode(quint32(input));
}

void Ui_Edid::SLT_IN_EdidMode(int mode)
{
    if (mode < 0 || inputCombo_->currentIndex() < 0 || !switcherLinkUpOrTakeBack(modeCombo_, this))
        return;
    cmdSetInputEdidMode(quint32(inputCombo_->currentIndex()), quint32(mode));
}

void Ui_Edid::SLT_LinkDown()
{
    modeCombo_->setCurrentIndex(-1);
    if (imageFromDevice_ && !transferRunning()) {
        image_.fill(0);
        hexView_->clear();
        imageFromDevice_ = false;
    }
}

void Ui_Edid::SLT_PortsChanged()
{
    // Without a device the lists stay; the next one brings its ports.
    if (deviceState.inputCount == 0 && deviceState.outputCount == 0)
        return;
    setEntriesKeepingPick(outputCombo_, portNumbers(qMin(deviceState.outputCount, DeviceLimits::kPorts)));
    // The modes were the old device's input board's: a pick shows the new one's.
    if (setEntriesKeepingPick(inputCombo_, portNumbers(qMin(deviceState.inputCount, DeviceLimits::kPorts))))
        modeCombo_->clear();
}

void Ui_Edid::SLT_Update_InEdidMode(uint input, int mode)
{
    if (inputCombo_->currentIndex() < 0 || input != uint(inputCombo_->currentIndex()))
        return;
    if (mode >= 0 && mode < modeCombo_->count())
        modeCombo_->setCurrentIndex(mode);
}
