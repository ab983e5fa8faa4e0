#include "pages/matrix/Ui_SaveLoad.h"

#include "core/UiTexts.h"
#include "core/ui/MessageBoxes.h"
#include "core/ui/PageDialog.h"
#include "core/ui/UiLayout.h"
#include "link/state/DeviceState.h"
#include "link/protocol/SwitcherCommands.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>

namespace {

constexpr int kFrameWidth = 656;
constexpr int kFrameHeight = 100;

QLabel *centredLabel(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QComboBox *layoutCombo(QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setView(new QListView(combo));
    const quint32 scenes = qMin(deviceState.sceneCount, DeviceLimits::kScenes);
    for (quint32 i = 0; i < scenes; ++i)
        combo->addItem(ScomboBox_Layout[i]);
    return combo;
}

} // namespace

Ui_SaveLoad::Ui_SaveLoad(QWidget *parent) : MyFramelessDialog(parent)
{
    setObjectName(QStringLiteral("Ui_SaveLoad"));
    QWidget *frame = makePageDialogContent(kFrameWidth, kFrameHeight);

    QLabel *saveLabel = centredLabel(frame, Slabel_SaveLayout);
    MyUiLayout::placeWidget(saveLabel, nullptr, MyUiLayout::kAbsolute, 4, 4, 160, 26);
    saveCombo_ = layoutCombo(frame);
    MyUiLayout::placeWidget(saveCombo_, nullptr, MyUiLayout::kAbsolute, 168, 4, 240, 26);
    QLabel *loadLabel = centredLabel(frame, Slabel_LoadLayout);
    MyUiLayout::placeWidget(loadLabel, nullptr, MyUiLayout::kAbsolute, 4, 70, 160, 26);
    loadCombo_ = layoutCombo(frame);
    MyUiLayout::placeWidget(loadCombo_, nullptr, MyUiLayout::kAbsolute, 168, 70, 240, 26);
    QLabel *nameLabel = centredLabel(frame, Slabel_LayoutName);
    MyUiLayout::placeWidget(nameLabel, nullptr, MyUiLayout::kAbsolute, 412, 4, 240, 26);
    nameEdit_ = new QLineEdit(frame);
    MyUiLayout::placeWidget(nameEdit_, nullptr, MyUiLayout::kAbsolute, 412, 34, 240, 26);

    connect(saveCombo_, QOverload<int>::of(&QComboBox::activated), this, &Ui_SaveLoad::SLT_SetSaveLayout);
    connect(loadCombo_, QOverload<int>::of(&QComboBox::activated), this, &Ui_SaveLoad::SLT_SetLoadLayout);

    settlePageDialog(*this, frame, Ui_SaveLoad_AppName);
}

void Ui_SaveLoad::SLT_CloseMyDialog()
{
}

void Ui_SaveLoad::SLT_SetSaveLayout(int index)
{
    if (index < 0 || quint32(index) >= DeviceLimits::kScenes)
        return;
    if (!askYesNo(SMSG_SaveMessage, this))
        return;
    cmdSaveScene(quint32(index));
    emit SGL_UpdateEmit();
    // A name is one line of the language file.
    QString name = nameEdit_->text();
    name.replace(QLatin1Char('\r'), QLatin1Char(' '));
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (name.isEmpty())
        return;
    ScomboBox_Layout[index] = name;
    if (index < saveCombo_->count())
        saveCombo_->setItemText(index, name);
    if (index < loadCombo_->count())
        loadCombo_->setItemText(index, name);
    nameEdit_->clear();
}

void Ui_SaveLoad::SLT_SetLoadLayout(int index)
{
    if (index < 0)
        return;
    if (!askYesNo(SMSG_LoadMessage, this))
        return;
    cmdLoadScene(quint32(index));
    emit SGL_UpdateEmit();
}
