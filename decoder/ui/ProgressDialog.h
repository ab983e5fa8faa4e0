#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;
class QPushButton;
class QProgressIndicator;

// See-through frameless overlay that shows only a spinner while a long job
// runs. It is application-modal while shown, so the window below takes no
// input, but it runs no event loop of its own: the caller shows it with
// open() and closes it when the job ends. A watchdog closes it by itself when
// nobody does, so a lost signal can never lock the program's windows.
class ProgressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ProgressDialog(QWidget *parent = nullptr);

    QProgressIndicator *indicator() const { return indicator_; }
    // Shows a Cancel button below the spinner (clicked: signalOnCancel).
    void setCancelVisible(bool visible);
    // The Cancel button's caption (and tool tip), in the operator's language.
    void setCancelText(const QString &text);
    // 0 switches the watchdog off.
    void setWatchdogMs(int ms) { watchdogMs_ = ms; }

public slots:
    void startAnimation();
    void stopAnimation();
    void slotOnCancelClick();

signals:
    void signalOnCancel();
    // The watchdog closed the overlay.
    void signalWatchdog();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void onWatchdog();

    QPushButton *cancel_ = nullptr;
    QLabel *label_ = nullptr;
    QProgressIndicator *indicator_ = nullptr;
    QTimer watchdog_;
    int watchdogMs_ = 30000;
};
