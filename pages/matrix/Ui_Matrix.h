#pragma once

#include "link/decode/ReplyPages.h"

#include <QList>
#include <QString>
#include <QSize>
#include <QWidget>

class QEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class MyComboBox;

// The "Matrix" tab: the routing grid (inputs are columns, outputs rows, at
// most 16 of each shown, paged by the arrow buttons), the expand-input
// column, routing one source to every output, renaming ports in place, and
// the buttons of the layout, EDID and scene-polling dialogs.
//
// The page never waits for the device: a click writes nothing but a queued
// command; the grid changes when the route-table reply has been stored and
// the decoder calls refreshMatrixPage / refreshExpandInputRow.
class Ui_Matrix : public QWidget, public MatrixReplies
{
    Q_OBJECT
public:
    // ---- replies of the switcher (MatrixReplies) ----
    void matrixRefreshPage(bool inputsChanged, bool outputsChanged) override;
    void matrixInEdidMode(quint32 input, int mode) override;
    void matrixEdidMessage(DeviceMessage message) override;
    void matrixOutEdid(quint32 port, const QString &hexText, quint32 length) override;

    Ui_Matrix();
    ~Ui_Matrix() override;

    // Sets every caption. initial hides the rename box, otherwise both sides
    // and the expand column are refreshed; keepGrid false also rebuilds the
    // grid and the expand column from the device counts.
    void applyLanguageTexts(bool initial, bool keepGrid);

    // Grid and expand column for the device's counts (inputCount,
    // outputCount, expandInputCount), then both refreshed.
    void rebuildMatrix() override;
    void buildMatrixGrid(quint32 inputs, quint32 outputs);
    void buildExpandInputRow(quint32 count);
    void refreshMatrixPage(bool inputsChanged, bool outputsChanged);
    void refreshExpandInputRow(bool apply) override;
    void requestRouteTable() override;
    // A route table from the current device has been stored: from now on
    // the grid marks its routes (until the link goes down).
    void routeTableArrived();

    // Read-only view of the page state, for the window and for tests.
    // The room the page takes at its largest: a full grid of 16 x 16 with
    // the expand-input column and the paging arrows.
    static QSize largestPageSize();

    quint32 columns() const { return pageColumns; }
    quint32 rows() const { return pageRows; }
    quint32 currentInputPage() const { return inputPage; }
    quint32 currentOutputPage() const { return outputPage; }
    quint32 currentExpandInput() const { return expandInputIndex; }
    const QList<QLabel *> &labels() const { return gridLabels; }
    const QList<QPushButton *> &buttons() const { return gridButtons; }
    const QList<QPushButton *> &expandInputButtons() const { return expandButtons; }

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void SGL_Refresh_DispalyWindowList();
    void SGL_Update_InEdidMode(uint input, int mode);
    void SGL_Update_EdidMessage(QString text);
    void SGL_Update_OutEdid(uint port, QString hexText, uint length);
    // The switcher link went down (to the scene-polling and EDID dialogs).
    void SGL_LinkDown();
    // The grid was built for the device's counts (to the EDID dialogs).
    void SGL_PortsChanged();
    // A line for the Connect tab's status log (from the scene-polling dialogs).
    void SGL_StatusLine(const QString &line);

public slots:
    void SLT_I_Rename();
    void SLT_O_Rename();
    void SLT_EI_Rename();
    void SLT_BTN_SwitchMatrix(bool checked);
    void SLT_Switch_ExpandInput();
    void SLT_EI_Previous();
    void SLT_EI_Next();
    void SLT_BTN_Move_Up(bool checked);
    void SLT_BTN_Move_Down(bool checked);
    void SLT_BTN_Move_Left(bool checked);
    void SLT_BTN_Move_Right(bool checked);
    void SLT_AutoAddSource();
    void SLT_SetAllOutput(int index);
    void SLT_BTN_SaveLoadWin(bool checked);
    void SLT_BTN_EDIDWin(bool checked);
    void SLT_BTN_ScenePollingWin(bool checked);
    // The link came up or went down. Either way no route of the device to
    // come is known yet. A disconnect clears the device counts, whether or
    // not that has happened yet when this is told: the grid is rebuilt for
    // no ports, so that it shows none the program no longer knows of.
    void SLT_ConnectStatus(bool connected);

private:
    enum class RenameTarget { None, Input, Output, ExpandInput };

    void buildUi();
    template <class Dialog>
    Dialog *makePageDialog();
    void layoutMatrixPage(quint32 columns, quint32 rows);
    void clampPages();
    void fillAllOutputsCombo();
    void startRename(RenameTarget target, quint32 port, QLabel *label);
    void finishRename();
    QString takeRenameText() const;
    quint32 lastInputPage() const;
    quint32 lastOutputPage() const;
    quint32 firstInputShown() const { return pageColumns * inputPage; }
    quint32 firstOutputShown() const { return pageRows * outputPage; }
    quint32 inputsShown() const;
    quint32 outputsShown() const;
    quint32 expandCardInput() const;
    QString cornerText() const;

    // Page state.
    quint32 pageColumns = 0;
    quint32 pageRows = 0;
    quint32 inputPage = 0;
    quint32 outputPage = 0;
    quint32 expandInputIndex = 0;
    quint32 renameInputColumn = 0;
    quint32 renameOutputRow = 0;
    bool gridBuilt = false;
    bool expandColumnBuilt = false;
    // The route table holds what the current device reported; until then
    // (zeros, or an older device's) no cell is marked.
    bool routesReported = false;
    // The port a rename writes, fixed when the name was double-clicked, so
    // that paging before Enter cannot move the rename to another port.
    RenameTarget renameTarget = RenameTarget::None;
    quint32 renamePort = 0;

    // Widgets.
    QGroupBox *gridGroup = nullptr;
    QGroupBox *expandGroup = nullptr;
    QLabel *expandNameLabel = nullptr;
    QLabel *expandNumberLabel = nullptr;
    QPushButton *expandPrevious = nullptr;
    QPushButton *expandNext = nullptr;
    QPushButton *moveUp = nullptr;
    QPushButton *moveDown = nullptr;
    QPushButton *moveLeft = nullptr;
    QPushButton *moveRight = nullptr;
    QGroupBox *renameBox = nullptr;
    QLabel *renameLabel = nullptr;
    QLineEdit *renameEdit = nullptr;
    QLabel *allOutputsLabel = nullptr;
    MyComboBox *allOutputsCombo = nullptr;
    QPushButton *saveLoadButton = nullptr;
    QPushButton *edidButton = nullptr;
    QPushButton *scenePollingButton = nullptr;

    QList<QLabel *> gridLabels;        // corner, C names, C numbers, R names, R numbers
    QList<QPushButton *> gridButtons;  // C x R, row-major
    QList<QPushButton *> expandButtons;
};
