#pragma once

// Shared by the end-to-end tests of the Preview tab: the main window runs in
// the test's process on the private X server of xvfb-run, inside a network
// namespace the test makes (BoxNetKit.h), and a person's pointer and keys
// come from xdotool (XPointer.h), so that every click and key goes through
// the window system as it would for an operator.

#include "tests/support/WindowParts.h"
#include "BoxNetKit.h"
#include "tests/support/AppTestHome.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshots.h"
#include "tests/support/XPointer.h"
#include "core/AppPaths.h"
#include "core/Settings.h"
#include "core/UiTexts.h"
#include "app/AppMessages.h"
#include "app/Startup.h"
#include "app/Ui_Main.h"
#include "decoder/ui/Ui_Preview.h"

#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace e2e {

using xpointer::click;
using xpointer::keys;

inline bool doubleClick(QWidget *w, QPoint local)
{
    return xpointer::xdo(xpointer::at(w->mapToGlobal(local))
                         << QStringLiteral("click") << QStringLiteral("--repeat") << QStringLiteral("2")
                         << QStringLiteral("--delay") << QStringLiteral("60") << QStringLiteral("1"));
}

// Text typed key by key into the focused widget.
inline bool type(const QString &text)
{
    return xpointer::xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

// Why the test cannot run here (it is then skipped), or empty once the X
// server serves it and the simulated box is up at the far end of the test's
// own network (`subnet`.2, the near end `subnet`.1).
inline QString setUpScreenAndBox(boxtest::FarBox &far, const QString &subnet, const QString &nearName,
                                 const QString &farName, const SimDecoderBox::Config &config = SimDecoderBox::Config())
{
    const QString noScreen = xpointer::missingScreen();
    if (!noScreen.isEmpty())
        return noScreen;
    const QString why = far.setUp(subnet, nearName, farName, config);
    return why.isEmpty() ? why : QStringLiteral("end-to-end test skipped: ") + why;
}

// Clicks the push button showing `text` in a window (a message box's YES).
inline bool clickButton(QWidget *window, const QString &text)
{
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (b->isVisible() && b->text() == text)
            return click(b);
    return false;
}

// The text of the message box that `opener` opens, answered with a click on
// the button showing `button`; what was open instead when no box came.
inline QString answered(const QString &button, const std::function<bool()> &opener)
{
    QString text;
    ModalSteps steps(ExpectedWindow::messageBox(), [&](QWidget *modal) {
        text = qobject_cast<QMessageBox *>(modal)->text();
        clickButton(modal, button);
    });
    if (!opener())
        return QStringLiteral("(not clicked)");
    const QString missing = steps.awaited();
    return missing.isEmpty() ? text : missing;
}

// Clicks `reset`, answers the question with YES and the word that the reset
// went out with OK; empty once both came, otherwise what was open instead.
// Each box is named by its text, so the steps for the second wait for it
// while the first is answered.
inline QString resetConfirmed(QPushButton *reset)
{
    ModalSteps confirm(ExpectedWindow::messageBox(M_Tip_Resetsure),
                       [](QWidget *box) { clickButton(box, QStringLiteral("YES")); });
    ModalSteps info(ExpectedWindow::messageBox(M_Success),
                    [](QWidget *box) { clickButton(box, QStringLiteral("OK")); });
    if (!click(reset))
        return QStringLiteral("Reset cannot be clicked");
    const QString missing = confirm.awaited();
    return missing.isEmpty() ? info.awaited() : missing;
}

// A runtime folder of the test's own, the settings read from it, the style
// sheet applied and the Preview tab switched on, searching with both
// multicast and broadcast; every message box of the main window is
// recorded in `messages` instead of opening.
inline bool prepareProgram(const QTemporaryDir &home, QStringList *messages)
{
    if (!apptest::makeRuntimeHome(home))
        return false;
    saveSettingsOnExit = false;
    loadStartupSettings();
    applyStyleSheetFile(programPath(QStringLiteral("/APP/StyleSheet/default.qss")));
    Key_UI_Preview = QStringLiteral("1");
    PREVIEW_Searchmode = QStringLiteral("3");
    setAppMessageSink([messages](const QString &text, QWidget *) { *messages << text; });
    return true;
}

// Shows the window at 1920x1080, opens the Preview tab by its tab and clicks
// Search; empty once the box at `boxIp` is the one row of the list.
inline QString openPreviewAndSearch(Ui_Main &window, const QString &boxIp)
{
    window.applyDirectStartTexts(); // the texts a direct start shows
    window.resize(1920, 1080);
    window.move(0, 0);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 5000))
        return QStringLiteral("the main window did not show");
    Ui_Preview *page = apptest::pageOf<Ui_Preview>(window);
    QTabWidget *tabs = apptest::tabsOf(window);
    // The page may sit in a scroll area of its tab.
    int tab = -1;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i) == page || tabs->widget(i)->isAncestorOf(page))
            tab = i;
    if (tab < 0)
        return QStringLiteral("no Preview tab");
    if (!xpointer::clickTab(tabs, tab))
        return QStringLiteral("the Preview tab did not open");
    auto *list = page->findChild<QListWidget *>(QStringLiteral("listWidget_Boxes"));
    if (!click(page->findChild<QPushButton *>(QStringLiteral("pushButton_Search"))))
        return QStringLiteral("Search cannot be clicked");
    if (!QTest::qWaitFor([&] { return list->count() == 1; }, mctest::kTryBoundMs))
        return QStringLiteral("the box was not found");
    if (list->item(0)->data(Qt::UserRole).toString() != boxIp)
        return QStringLiteral("another box was listed: ") + list->item(0)->data(Qt::UserRole).toString();
    return QString();
}

// The screen with the window and any window open over it, as a person sees
// it at 1920x1080 and, the window made 1366x768 and `over` centred on it, at
// 1366x768; saved as <name>_1920x1080.png and <name>_1366x768.png. Empty
// when both pictures hold a drawing.
inline QString screenshotsAtBothSizes(Ui_Main &window, QWidget *over, const QString &name)
{
    auto centre = [&] {
        if (!over)
            return;
        QRect r = over->frameGeometry();
        r.moveCenter(window.frameGeometry().center());
        over->move(r.topLeft());
    };
    window.resize(1920, 1080);
    centre();
    QTest::qWait(400);
    const QImage large = screenshots::grabScreenWith(over ? *over : static_cast<QWidget &>(window));
    if (!large.save(screenshots::artifactPath(name + QStringLiteral("_1920x1080.png"))))
        return QStringLiteral("cannot save the 1920x1080 picture");
    window.resize(1366, 768);
    centre();
    QTest::qWait(400);
    const QImage small = screenshots::grabScreenWith(over ? *over : static_cast<QWidget &>(window))
                             .copy(QRect(window.frameGeometry().topLeft(), QSize(1366, 768)));
    if (!small.save(screenshots::artifactPath(name + QStringLiteral("_1366x768.png"))))
        return QStringLiteral("cannot save the 1366x768 picture");
    window.resize(1920, 1080);
    centre();
    if (screenshots::distinctColours(large, large.rect()) <= 8 || screenshots::distinctColours(small, small.rect()) <= 8)
        return QStringLiteral("a picture is blank");
    return QString();
}

} // namespace e2e
