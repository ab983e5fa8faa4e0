#pragma once

#include "core/ui/FramelessWindow.h"

#include <QTimer>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

// Groups of the switcher's stored scenes (layouts) recalled one after the
// other on a timer. The scenes are listed on the left, the selected group's
// on the right; the groups are the program's (scenePollingTable), read from
// "baseSP.bin" and written back when a dialog closes.
//
// Each dialog polls on its own: several may be open, each with its own
// group, list order, position and timer.
class Ui_ScenePolling : public MyFramelessDialog
{
    Q_OBJECT
public:
    explicit Ui_ScenePolling(QWidget *parent = nullptr);
    ~Ui_ScenePolling() override;

    bool pollingActive() const { return pollingActive_; }
    int pollingGroupIndex() const { return pollingGroupIndex_; }

    // Fills both tables and the group fields from the table of groups.
    void refreshScenePolling();
    // Ends polling and writes the groups to "baseSP.bin" (once).
    void closeScenePolling();

signals:
    // A line for the Connect tab's status log.
    void SGL_StatusLine(const QString &line);

public slots:
    void SLT_CloseMyDialog();
    // The switcher link went down: polling ends (the dialog is back on
    // Start, with one status line) and no later link resumes it.
    void SLT_LinkDown();
    void SLT_SRC_HHeadClicked(int section);
    void SLT_DES_HHeadClicked(int section);
    void SLT_SelectGroup(int index);
    void SLT_Add();
    void SLT_Delete();
    void SLT_MoveUp();
    void SLT_MoveDown();
    void SLT_Export();
    void SLT_Import();
    void SLT_StartStop();
    void SLT_MinWindow();
    void SLT_SelectCellItem(int row, int column, int previousRow, int previousColumn);
    void SLT_SendTimer_Timeout();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addPollingRow(quint32 scene);
    void removePollingRow(int row);
    void moveTickedRow(int step);
    void startPolling();
    void applyPollingControls();
    void recallRow(int row);
    // Polling ends: the timer stops and what it queued and the link has not
    // written yet is taken back.
    void endPolling();
    void finishScenePolling(bool reportFailure);

    // Polling state of this dialog.
    int pollingGroupIndex_ = -1;
    bool pollingActive_ = false;
    int pollingItemCount_ = 0;
    int pollingPosition_ = 0;
    bool firstShot_ = false;  // the next shot is the first of a run
    quint32 pollingOrigin_ = 0; // the queued recalls of this dialog carry it
    bool closed_ = false;
    QTimer *pollingTimer_ = nullptr; // single-shot

    QTableWidget *sceneTable_ = nullptr;
    QTableWidget *pollingTable_ = nullptr;
    QComboBox *groupCombo_ = nullptr;
    QLineEdit *timeEdit_ = nullptr;
    QPushButton *startStop_ = nullptr;
    QList<QWidget *> lockedWhilePolling_;
};
