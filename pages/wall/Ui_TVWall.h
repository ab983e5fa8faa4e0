#pragma once

#include "link/decode/ReplyPages.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class MyTableWidget;

// The "TV Wall" tab: the wall's size (rows and columns of screens), the
// bezels of the selected splice, and the splicing grid on the right.
//
// A new size reaches the switcher with the next whole-wall write, which every
// grid command ends with; Read asks for the stored wall, and the reply
// rebuilds the grid from the records.
class Ui_TVWall : public QWidget, public WallReplies
{
    Q_OBJECT
public:
    // ---- replies of the switcher (WallReplies) ----
    void wallUpdateContent() override;
    void wallRoutesChanged() override;

    Ui_TVWall();
    ~Ui_TVWall() override;

    // Sets every caption and empties the three lists and the bezel edits;
    // keepContents false also refills the lists for the device's outputs.
    void applyLanguageTexts(bool firstTime, bool keepContents);

    void fillWallCombos() override;
    void requestTvWall() override;
    void setWallSize(quint32 rows, quint32 columns) override;

    // Alt+Q / Alt+E (the grid's service entries) belong to the administrator
    // account only; the window tells the page who logged in.
    void setAdminAllowed(bool allowed);
    bool adminAllowed() const { return adminAllowed_; }

    MyTableWidget *grid() const { return grid_; }

signals:
    void SGL_UpdateContent_TvWall();
    void SGL_SetTvWall_Bezel(uint left, uint right, uint up, uint bottom);

public slots:
    void SLT_ModifyAvailableShow(int index);
    void SLT_SetTvWallInfo(bool checked);
    void SLT_ReadTvWallInfo(bool checked);
    void SLT_SetBezelInfo(bool checked);
    void SLT_EnableBezel(bool enabled);
    void SLT_JudgeMutex_MVAndSplicing(unsigned int port);
    // A link that went down leaves no wall to work on.
    void SLT_ConnectStatus(bool connected);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildUi();

    QGroupBox *wallGroup_ = nullptr;
    QLabel *rowLabel_ = nullptr;
    QLabel *columnLabel_ = nullptr;
    QLabel *availableLabel_ = nullptr;
    QComboBox *rowBox_ = nullptr;
    QComboBox *columnBox_ = nullptr;
    QComboBox *availableBox_ = nullptr;
    QPushButton *writeButton_ = nullptr;
    QPushButton *readButton_ = nullptr;
    QGroupBox *bezelGroup_ = nullptr;
    QLabel *edgeLabels_[4] = {};
    QLineEdit *edgeEdits_[4] = {};
    QPushButton *bezelWriteButton_ = nullptr;
    QLabel *displayLabel_ = nullptr;
    MyTableWidget *grid_ = nullptr;
    bool adminAllowed_ = false;
    // The grid's service entries, switched by the administrator for the
    // session (never saved).
    bool serviceEntriesOn_ = false;
};
