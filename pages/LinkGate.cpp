#include "pages/LinkGate.h"

#include "core/UiTexts.h"
#include "core/ui/MessageBoxes.h"
#include "link/transport/LinkStatus.h"

#include <QComboBox>
#include <QTimer>

namespace {

// Watches a list's current entry. A pick changes the entry and reports the
// pick in the same call, so the entry before a change counts only until
// control returns to the event loop: a change the program made earlier is
// never taken for the operator's. At the report the entry to go back to is
// fixed, so that a question asked before the pick is refused (whose box runs
// the event loop) does not lose it.
class ShownEntry : public QObject
{
public:
    explicit ShownEntry(QComboBox *list) : QObject(list), list_(list), shown_(list->currentIndex())
    {
        connect(list, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
            if (!changedJustNow_) {
                before_ = shown_;
                changedJustNow_ = true;
                QTimer::singleShot(0, this, [this] { changedJustNow_ = false; });
            }
            shown_ = index;
        });
        connect(list, QOverload<int>::of(&QComboBox::activated), this, [this] {
            pickedFrom_ = changedJustNow_ ? before_ : shown_;
            picked_ = true;
        });
    }

    void takeBack()
    {
        if (!picked_)
            return;
        picked_ = false;
        list_->setCurrentIndex(pickedFrom_ < list_->count() ? pickedFrom_ : -1);
    }

private:
    QComboBox *list_;
    int shown_;
    int before_ = -1;
    int pickedFrom_ = -1;
    bool changedJustNow_ = false;
    bool picked_ = false;
};

ShownEntry *shownEntryOf(QComboBox *list)
{
    for (QObject *child : list->children()) {
        if (auto *entry = dynamic_cast<ShownEntry *>(child))
            return entry;
    }
    return nullptr;
}

} // namespace

bool switcherLinkUpOrSay(QWidget *parent)
{
    if (LinkStatus::isConnected())
        return true;
    showMessage(SMSG_ConnectFirst, parent);
    return false;
}

bool switcherLinkUpOrTakeBack(QComboBox *list, QWidget *parent)
{
    if (LinkStatus::isConnected())
        return true;
    // The list goes back before the box, which would otherwise show over a
    // setting that was never made.
    takeBackPick(list);
    showMessage(SMSG_ConnectFirst, parent);
    return false;
}

void rememberShownEntry(QComboBox *list)
{
    if (!shownEntryOf(list))
        new ShownEntry(list);
}

void takeBackPick(QComboBox *list)
{
    if (ShownEntry *entry = shownEntryOf(list))
        entry->takeBack();
}
