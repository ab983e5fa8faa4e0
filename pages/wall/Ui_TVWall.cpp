#include "pages/wall/Ui_TVWall.h"

#include <QKeyEvent>

#include "link/transport/CommandQueue.h"
#include "link/state/DeviceState.h"
#include "link/protocol/SwitcherCommands.h"

// The wall size choices and the splicing grid come with the page's form.

Ui_TVWall::Ui_TVWall() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("Ui_TVWall"));
}

void Ui_TVWall::applyLanguageTexts(bool firstTime, bool keepContents)
{
    Q_UNUSED(firstTime);
    if (!keepContents)
        fillWallCombos();
}

void Ui_TVWall::fillWallCombos() {}
// The wall reply fills the layout records; the decoder then resizes the
// grid and asks it to redraw.
void Ui_TVWall::requestTvWall()
{
    cmdReadTvWall();
    emit SGL_UpdateEmit();
}
void Ui_TVWall::setWallSize(quint32 rows, quint32 columns) { Q_UNUSED(rows); Q_UNUSED(columns); }
void Ui_TVWall::sendMultiPanelResolutions() {}
void Ui_TVWall::SLT_JudgeMutex_MVAndSplicing(unsigned int port) { Q_UNUSED(port); }

void Ui_TVWall::keyPressEvent(QKeyEvent *event)
{
    // Alt+Q / Alt+E switch the grid's two service entries: administrator
    // only, and only while a link is up.
    if (event->modifiers() == Qt::AltModifier && (event->key() == Qt::Key_Q || event->key() == Qt::Key_E)
        && adminAllowed_ && activeTransport.load() != 0)
        advancedWallMenu = advancedWallMenu ? 0 : 1;
    QWidget::keyPressEvent(event);
}

// ---- replies of the switcher ----------------------------------------------------

void Ui_TVWall::wallFillCombos() { fillWallCombos(); }

void Ui_TVWall::wallRequestTvWall() { requestTvWall(); }

void Ui_TVWall::wallSetSize(quint32 rows, quint32 columns) { setWallSize(rows, columns); }

void Ui_TVWall::wallUpdateContent() { emit SGL_UpdateContent_TvWall(); }

void Ui_TVWall::wallSendMultiPanelResolutions() { sendMultiPanelResolutions(); }
