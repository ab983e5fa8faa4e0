#pragma once

#include <QWidget>

// The "TV Wall" tab: wall size, bezels and the splicing grid.
class Ui_TVWall : public QWidget
{
    Q_OBJECT
public:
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
