#include "pages/matrix/Ui_SaveLoad.h"

#include "core/UiTexts.h"
#include "core/ui/MessageBoxes.h"
#include "core/ui/PageDialog.h"
#include "core/ui/UiLayout.h"
#include "link/state/DeviceState.h"
#include "link/transport/SwitcherSend.h"
#include "pages/LinkGate.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <QWheelEvent>

namespace {

constexpr int kFrameWidth = 656;
constexpr int kFrameHeight = 100;

QLabel *centredLabel(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// A layout list whose choice counts only when the operator picks an entry
// from the open list. A wheel notch over the closed box, or an arrow key,
// would otherwise choose the next layout and ask to save or load it; such a
// change is taken back, and so is a pick the operator then declined. A name
// longer than the box is cut with an ellipsis and shown whole as its tool tip.
class LayoutCombo : public MyComboBox
{
public:
    explicit LayoutCombo(QWidget *parent) : MyComboBox(parent)
    {
        setView(new QListView(this));
        const quint32 scenes = qMin(deviceState.sceneCount, DeviceLimits::kScenes);
        for (quint32 i = 0; i < scenes; ++i)
            addItem(ScomboBox_Layout[i]);
        shown_ = currentIndex();
    }

    // True from the opening of the list until its pick has been handled.
    bool pickedFromList() const { return listOpen_; }
    // The entry shown before the change becomes current again.
    void restoreShown() { setCurrentIndex(shown_); }
    // The current entry is the one to return to from now on.
    void keepCurrent() { shown_ = currentIndex(); }

    void showPopup() override
    {
        listOpen_ = true;
        MyComboBox::showPopup();
    }

    void hidePopup() override
    {
        MyComboBox::hidePopup();
        // The pick is reported right after the list closes, in the same call.
        QTimer::singleShot(0, this, [this] { listOpen_ = false; });
    }

protected:
    void wheelEvent(QWheelEvent *event) override { event->ignore(); }

private:
    int shown_ = -1;
    bool listOpen_ = false;
};

Ui_SaveLoad::Ui_SaveLoad(QWidget *parent) : MyFramelessDialog(parent)
{
    setObjectName(QStringLiteral("Ui_SaveLoad"));
    QWidget *frame = makePageDialogContent(kFrameWidth, kFrameHeight);

    QLabel *saveLabel = centredLabel(frame, Slabel_SaveLayout);
    MyUiLayout::placeWidget(saveLabel, nullptr, MyUiLayout::kAbsolute, 4, 4, 160, 26);
    saveCombo_ = new LayoutCombo(frame);
    MyUiLayout::placeWidget(saveCombo_, nullptr, MyUiLayout::kAbsolute, 168, 4, 240, 26);
    QLabel *loadLabel = centredLabel(frame, Slabel_LoadLayout);
    MyUiLayout::placeWidget(loadLabel, nullptr, MyUiLayout::kAbsolute, 4, 70, 160, 26);
    loadCombo_ = new LayoutCombo(frame);
    MyUiLayout::placeWidget(loadCombo_, nullptr, MyUiLayout::kAbsolute, 168, 70, 240, 26);
    QLabel *nameLabel = centredLabel(frame, Slabel_LayoutName);
    MyUiLayout::placeWidget(nameLabel, nullptr, MyUiLayout::kAbsolute, 412, 4, 240, 26);
    nameEdit_ = new QLineEdit(frame);
    MyUiLayout::placeWidget(nameEdit_, nullptr, MyUiLayout::kAbsolute, 412, 34, 240, 26);

    const struct { LayoutCombo *combo; void (Ui_SaveLoad::*slot)(int); } lists[] = {
        {saveCombo_, &Ui_SaveLoad::SLT_SetSaveLayout},
        {loadCombo_, &Ui_SaveLoad::SLT_SetLoadLayout},
    };
    for (const auto &list : lists) {
        LayoutCombo *combo = list.combo;
        const auto slot = list.slot;
        connect(combo, QOverload<int>::of(&QComboBox::activated), this, [this, combo, slot](int index) {
            if (!combo->pickedFromList()) {
                combo->restoreShown();
                return;
            }
            (this->*slot)(index);
        });
    }

    settlePageDialog(*this, frame, Ui_SaveLoad_AppName);
}

QComboBox *Ui_SaveLoad::saveCombo() const { return saveCombo_; }
QComboBox *Ui_SaveLoad::loadCombo() const { return loadCombo_; }

void Ui_SaveLoad::SLT_CloseMyDialog()
{
}

void Ui_SaveLoad::SLT_SetSaveLayout(int index)
{
    if (index < 0 || quint32(index) >= DeviceLimits::kScenes)
        return;
    if (!switcherLinkUpOrSay(this) || !askYesNo(SMSG_SaveMessage, this)) {
        saveCombo_->restoreShown();
        return;
    }
    saveCombo_->keepCurrent();
    cmdSaveScene(quint32(index));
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
    if (!switcherLinkUpOrSay(this) || !askYesNo(SMSG_LoadMessage, this)) {
        loadCombo_->restoreShown();
        return;
    }
    loadCombo_->keepCurrent();
    // The recalled layout switches the device's routes without a word: read
    // them back so the grid shows what the device now has.
    if (cmdLoadScene(quint32(index)))
        cmdReadRouteTable();
}
