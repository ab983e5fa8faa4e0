#pragma once

#include "link/decode/ReplyPages.h"

#include <QWidget>

// The "TV Wall" tab: wall size, bezels and the splicing grid.
class Ui_TVWall : public QWidget, public WallReplies
{
    Q_OBJECT
public:
    // ---- replies of the switcher (WallReplies) ----
    void wallFillCombos() override;
    void wallRequestTvWall() override;
    void wallSetSize(quint32 rows, quint32 columns) override;
    void wallUpdateContent() override;
    void wallSendMultiPanelResolutions() override;

    Ui_TVWall();

    // Empties the input fields; keepContents false also refills the combos.
    void applyLanguageTexts(bool firstTime, bool keepContents);

    void fillWallCombos();
    void requestTvWall();
    void setWallSize(quint32 rows, quint32 columns);
    void sendMultiPanelResolutions();

    // Alt+Q / Alt+E (the grid's service entries) belong to the administrator
    // account only; the window tells the page who logged in.
    void setAdminAllowed(bool allowed) { adminAllowed_ = allowed; }
    bool adminAllowed() const { return adminAllowed_; }

signals:
    void SGL_UpdateEmit();
    void SGL_UpdateContent_TvWall();

public slots:
    void SLT_JudgeMutex_MVAndSplicing(unsigned int port);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool adminAllowed_ = true;
};
